# Shared compile settings and the helpers that turn folders into targets.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Warnings fail the build only where asked (CI's sanitizer and fuzz passes):
# a newer or older compiler than CI's may warn inside its own headers.
set(WD_WARNING_OPTIONS -Wall -Wextra)
if(WD_WERROR)
  list(APPEND WD_WARNING_OPTIONS -Werror)
endif()
add_compile_options(${WD_WARNING_OPTIONS})
# GCC 12 at -O3 reports writes past the end in std::string and std::copy code
# that cannot reach them (inlined paths with impossible lengths). The -O2
# builds keep these warnings; the -O3 build of GCC 12 leaves them out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  string(APPEND CMAKE_CXX_FLAGS_RELEASE " -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds")
endif()

# The test programs each carry the libraries' debug information: the linker
# compresses it, which keeps a sanitizer build to about two thirds of its size
# (the objects, and so the compiler cache, stay as they are).
add_link_options(LINKER:--compress-debug-sections=zlib)
# With GCC, binutils' gold links and compresses in about two fifths of the
# CPU time of the default linker, and takes the libraries in the same order.
# (It warns at every symbol of clang's sanitizer runtimes: the fuzz build
# keeps the default.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold WD_HAVE_GOLD)
  if(WD_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# The sanitizer and fuzz builds need line numbers in their reports, not
# variables and types: line tables alone compile faster.
if(NOT WD_SANITIZE STREQUAL "OFF" OR WD_FUZZ)
  add_compile_options(-g1)
endif()

# The sanitizer builds compile the libraries at -O1, which the sanitizers'
# own guides recommend: the plain build tests them as shipped, at the build
# type's optimisation, and -O1 compiles them in less than three quarters of
# the time.
if(NOT WD_SANITIZE STREQUAL "OFF")
  add_compile_options(-O1)
endif()

if(WD_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(WD_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT WD_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "WD_SANITIZE must be OFF, address or thread")
endif()

if(WD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WD_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# wd_test_code(target): the suites' shared helpers, the simulator, the tools
# and the benchmarks compile at -O0 in the sanitizer builds, where they are
# much of the build time.
function(wd_test_code target)
  if(NOT WD_SANITIZE STREQUAL "OFF")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# wd_suite_code(target): the suites compile at -O0 in every build: optimising
# them is most of their compile time and tests nothing.
function(wd_suite_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# wd_library(name folder DEPS ...): every .cpp under the folder, headers included
# from the project root ("core/kv/kv_object.h"); a program's *_main.cpp is left to
# its executable; EXCLUDE names sub-folders that are libraries of their own. A
# folder without sources yet is an interface target, so that others can
# already link against it.
function(wd_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${folder}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Labels of a test file come from the words before "_test" in its name:
# foo_threads_test.cpp is labelled "threads"; foo_dnssd_threads_test.cpp both.
# Tests labelled dbus start a private bus with a NetworkManager mock of their own.
set(WD_TEST_LABELS threads dnssd netns x11 dbus)
function(wd_test_labels stem out)
  set(labels "")
  string(REGEX REPLACE "_test$" "" rest "${stem}")
  while(TRUE)
    set(found FALSE)
    foreach(label ${WD_TEST_LABELS})
      if(rest MATCHES "_${label}$")
        list(APPEND labels ${label})
        string(REGEX REPLACE "_${label}$" "" rest "${rest}")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      break()
    endif()
  endwhile()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()
