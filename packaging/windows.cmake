# The Windows zip (cpack -G ZIP, run by scripts/windows): kalmaritari-<version>-win64.zip with
# one folder of everything the game needs beside its programs, so it plays where it is
# unpacked: the two programs, the word lists (English ones in en\), the English catalog, the
# 8 x 16 PC font, the licence and a README in Windows' line endings.
set(out ${CMAKE_CURRENT_BINARY_DIR})
install(TARGETS kalmaritari RUNTIME DESTINATION .)
if(TARGET kalmaritari_console)
  install(TARGETS kalmaritari_console RUNTIME DESTINATION .)
endif()
install(FILES ${KR_WORD_LISTS} DESTINATION .)
install(FILES ${KR_WORD_LISTS_EN} DESTINATION en)
# catalogDirs: share/locale beside the program.
if(TARGET kr_catalogs)
  foreach(lang ${KR_LANGUAGES})
    install(FILES ${PROJECT_BINARY_DIR}/share/locale/${lang}/LC_MESSAGES/kalmaritari.mo
      DESTINATION share/locale/${lang}/LC_MESSAGES)
  endforeach()
endif()
# The window's font, from the build machine's console-data (GPL-2): Windows has none of its own
# to find. Beside the program, where the window looks for its carried copy.
set(KR_SYSTEM_FONT /usr/share/consolefonts/default8x16.psf.gz)
if(EXISTS ${KR_SYSTEM_FONT})
  configure_file(${KR_SYSTEM_FONT} ${PROJECT_BINARY_DIR}/default8x16.psf.gz COPYONLY)
  install(FILES ${PROJECT_BINARY_DIR}/default8x16.psf.gz DESTINATION .)
  set(KR_FONT_NOTE "default8x16.psf.gz is the 8 x 16 PC font of the Linux console fonts (Debian's\nconsole-data), under the GNU General Public License version 2.\n")
else()
  message(STATUS "No /usr/share/consolefonts/default8x16.psf.gz (console-data): the window "
                 "draws the game's own 8x8 characters")
  set(KR_FONT_NOTE "")
endif()

# Notepad of old shows LF-only files as one line: both texts go in CR LF.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows-readme.txt.in readme)
string(CONFIGURE "${readme}" readme @ONLY)
string(REPLACE "\r\n" "\n" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${out}/README.txt.new "${readme}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REPLACE "\r\n" "\n" license "${license}")
string(REPLACE "\n" "\r\n" license "${license}")
file(WRITE ${out}/LICENSE.txt.new "${license}")
# Written only when changed, so that a configure does not rebuild the zip for nothing.
file(COPY_FILE ${out}/README.txt.new ${out}/README.txt ONLY_IF_DIFFERENT)
file(COPY_FILE ${out}/LICENSE.txt.new ${out}/LICENSE ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/windows-readme.txt.in ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${out}/README.txt ${out}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kalmaritari)
set(CPACK_PACKAGE_VENDOR "The KalmaRitari project")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME kalmaritari-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")
include(CPack)
