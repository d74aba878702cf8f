#pragma once

// Marks a function that runs on the host's audio thread and must never lock, allocate or make a
// system call. Under clang it is the compiler's non-blocking function effect, which becomes part
// of the function's type: a build with -fsanitize=realtime then stops the program on any such call
// made while the function runs, its callees included. Other compilers ignore the marking. It goes
// after the parameter list (and any noexcept), before override; the declaration is what counts,
// the definition repeats it to keep it in sight.
#if defined (__clang__) && defined (__has_cpp_attribute)
 #if __has_cpp_attribute (clang::nonblocking)
  #define TESSALINE_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif

#ifndef TESSALINE_NONBLOCKING
 #define TESSALINE_NONBLOCKING
#endif
