// OutFile's buffer, the same on every system: the file's own writes are in os_posix.cpp and
// os_windows.cpp.
#include "platform/os/os.h"

namespace kr::os {

int OutFile::Buffer::overflow(int c) {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutFile::Buffer::sync() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    setp(bytes_, bytes_ + sizeof bytes_);
    return n == 0 || file_.writeAll(bytes_, n) ? 0 : -1;
}

}  // namespace kr::os
