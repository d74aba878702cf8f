# Cross-build for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model, which
# the C++ standard library's threads and mutexes need).

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (TESSALINE_MINGW_TRIPLE x86_64-w64-mingw32)

set (CMAKE_C_COMPILER ${TESSALINE_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${TESSALINE_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${TESSALINE_MINGW_TRIPLE}-windres)

# Libraries and headers for the target come from the mingw sysroot and from the folders given in
# CMAKE_PREFIX_PATH (the static image libraries); programs (juceaide, the JUCE package's CMake
# files) come from the build host.
set (CMAKE_FIND_ROOT_PATH /usr/${TESSALINE_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The module and the programs carry their runtime with them: no libstdc++, libgcc or
# libwinpthread DLL has to sit beside them.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
