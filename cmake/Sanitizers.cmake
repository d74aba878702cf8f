# Applies TESSALINE_SANITIZE to every target of the build, JUCE's module sources included, so
# that the plug-in bundle, the code library and the tests agree on one runtime.
#
# realtime is clang's RealtimeSanitizer (clang 20 or later, e.g. CMAKE_CXX_COMPILER=clang++-22):
# it stops the program when a function marked TESSALINE_NONBLOCKING, or anything it calls, locks,
# allocates or makes a system call.
#
# fuzzer is the build of the libFuzzer targets in tests/fuzz (scripts/test-fuzz.sh), with clang:
# everything carries libFuzzer's coverage hooks, AddressSanitizer and UndefinedBehaviorSanitizer,
# and undefined behaviour stops the program, so that the fuzzer counts it as a crash. JUCE's
# assertions (on in Debug builds) go through juce::Logger, where the fuzz targets turn them into
# crashes too; otherwise JUCE only prints them to stderr.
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
elseif (TESSALINE_SANITIZE STREQUAL "fuzzer")
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "TESSALINE_SANITIZE=fuzzer needs clang, "
                             "e.g. -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22")
    endif()
    # -fdelayed-template-parsing: see realtime above. The fuzz targets add -fsanitize=fuzzer to
    # their own link, which brings libFuzzer's main.
    add_compile_options (-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer -fdelayed-template-parsing)
    add_link_options (-fsanitize=fuzzer-no-link,address,undefined)
    # JUCE's leak detector checks its counts while static objects are destroyed, which may come
    # before the fuzz target has shut JUCE down; LeakSanitizer finds leaks after every input.
    add_compile_definitions (JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=0)
elseif (NOT TESSALINE_SANITIZE STREQUAL "")
    message (FATAL_ERROR "TESSALINE_SANITIZE must be empty, address, thread, realtime or fuzzer")
endif()

# clang (the RealtimeSanitizer and fuzzing builds) reports deprecations in code that is not ours:
# JUCE 7.0.5's literal operators (operator"" _px, in juce_Grid.h), and std::get_temporary_buffer,
# which libstdc++ 12's std::stable_sort calls where JUCE sorts. JUCE's module sources are compiled
# without deprecation warnings, in every folder that compiles them; our own sources keep them and
# read JUCE's headers as system headers (TESSALINE_WARNING_FLAGS). Run at the end of the top
# folder's configuration, when JUCE_MODULES_DIR and every folder are known.
function (tessaline_quiet_juce_deprecations)
    file (GLOB juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set (folders "${CMAKE_SOURCE_DIR}")
    set (pending "${CMAKE_SOURCE_DIR}")

    while (pending)
        list (POP_FRONT pending folder)
        get_property (subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list (APPEND folders ${subfolders})
        list (APPEND pending ${subfolders})
    endwhile()

    set_property (SOURCE ${juce_module_sources} DIRECTORY ${folders} APPEND PROPERTY COMPILE_OPTIONS -Wno-deprecated)
endfunction()

if (CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    cmake_language (DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tessaline_quiet_juce_deprecations)
endif()
