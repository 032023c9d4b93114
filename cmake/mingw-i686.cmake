# The shipped program. The compilers of Windows' own thread model: the program starts its threads
# with the Win32 API and uses no C++ threads, so nothing needs the POSIX layer (winpthreads) that
# the other model's runtime links into every program along with its licence. The builds only the
# tests run (x86_64, and the i686 tests in mingw-i686-posix.cmake) keep that model: GoogleTest
# needs std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
