# Cross-building for 64-bit Windows with Debian's MinGW-w64, its posix thread model (std::thread
# and friends need it). cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KR_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KR_MINGW_TRIPLE})
# Libraries and headers from the cross root (and from prefixes the caller adds, such as SDL2's
# own build); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the cross root's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${KR_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
