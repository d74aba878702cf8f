# Applies TESSALINE_SANITIZE to every target of the build, JUCE's module sources included, so
# that the plug-in bundle, the code library and the tests agree on one runtime.
#
# realtime is clang's RealtimeSanitizer (clang 20 or later, e.g. CMAKE_CXX_COMPILER=clang++-22):
# it stops the program when a function marked TESSALINE_NONBLOCKING, or anything it calls, locks,
# allocates or makes a system call.
if (TESSALINE_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
elseif (TESSALINE_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (TESSALINE_SANITIZE STREQUAL "realtime")
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 20)
        message (FATAL_ERROR "TESSALINE_SANITIZE=realtime needs clang 20 or later, "
                             "e.g. -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22")
    endif()
    # JUCE 7.0.5's AudioPluginInstance declares a constructor template whose body clang 19 and
    # later reject as soon as they read it; it is never used, and parsing template bodies only
    # when they are used lets clang pass over it without touching JUCE's headers.
    add_compile_options (-fsanitize=realtime -fno-omit-frame-pointer -fdelayed-template-parsing)
    add_link_options (-fsanitize=realtime)
elseif (NOT TESSALINE_SANITIZE STREQUAL "")
    message (FATAL_ERROR "TESSALINE_SANITIZE must be empty, address, thread or realtime")
endif()
