# Shared build settings and helpers for every part of the program.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)

# Two players' machines must compute the same minute from the same seed, whatever compiler, configuration or
# instruction set built them: a multiply and an add are never fused into one rounding (a processor with
# fused multiply-add would otherwise get other last bits), and nothing may reorder or approximate arithmetic.
add_compile_options(-ffp-contract=off -fno-fast-math)
foreach(flags CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_C_FLAGS_${CMAKE_BUILD_TYPE} CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE})
    string(TOUPPER "${flags}" flags)
    if("${${flags}}" MATCHES "-Ofast|-ffast-math|-ffp-contract=(fast|on)|-funsafe-math|-fassociative-math")
        message(FATAL_ERROR "${flags} asks for arithmetic that changes the minute from build to build: ${${flags}}")
    endif()
endforeach()
# The instruction set to compile for (-march), empty for the compiler's default. scripts/test builds the
# sanitizer configuration for x86-64-v3 where the processor has it, so that the tests of stored minutes run
# over code the compiler could have fused.
set(VELMORA_ARCH "" CACHE STRING "Instruction set for every compile (-march=...), empty for the default")
if(VELMORA_ARCH)
    add_compile_options(-march=${VELMORA_ARCH})
endif()

if(VELMORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VELMORA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined
                        -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/cmake/FuzzCoverageIgnore.txt)
    add_link_options(-fsanitize=address,undefined)
endif()
# velmora_fuzz_untraced(files...): files of bulk loops over cells, whose comparisons (a loop's bound, a
# height against a height) no input steers, compile in the fuzz configuration without comparison tracing and
# without the dynamic type check of the map's calls on itself, which together cost more than the work there;
# their edges are still counted and every access is still checked.
function(velmora_fuzz_untraced)
    if(VELMORA_FUZZ)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
                     -fno-sanitize-coverage=trace-cmp -fno-sanitize=vptr)
    endif()
endfunction()

# A library's include root: a folder of the build holding symbolic links to its own headers only (links, not
# copies, so that an edited header is seen with its new time and rebuilds what includes it), so that a file
# sees the headers of its own library and of the libraries it links, and no others. Headers are still
# included by their folder: #include "app/toolkit/PString.h". HEADERS names single headers (for libraries
# that share a folder); without it the whole folder of the library is linked in. Paths are taken from the
# source folder, or from BASE when given.
function(velmora_include_root name)
    cmake_parse_arguments(ARG "" "BASE" "HEADERS" ${ARGN})
    if(NOT ARG_BASE)
        set(ARG_BASE ${CMAKE_SOURCE_DIR})
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})
    if(ARG_HEADERS)
        set(targets ${ARG_HEADERS})
        list(TRANSFORM targets PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    else()
        set(targets ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    foreach(target ${targets})
        file(RELATIVE_PATH relative ${ARG_BASE} ${target})
        get_filename_component(parent ${root}/${relative} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${target} ${root}/${relative} SYMBOLIC)
    endforeach()
    set(${name}_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

# The standard headers the program's files include most, compiled once per configuration as a precompiled
# header that every library shares: parsing them is most of a library file's compile time (about four
# fifths of it). The header is made by a library of one empty file with the libraries' flags.
set(VELMORA_LIBRARY_PCH <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <memory>
    <optional> <span> <string> <string_view> <vector>)
function(velmora_library_pch target)
    if(NOT VELMORA_PCH)
        return()
    endif()
    if(NOT TARGET library_pch)
        file(WRITE ${CMAKE_BINARY_DIR}/LibraryPch.cpp "// Only the precompiled header of the libraries.\n")
        add_library(library_pch STATIC ${CMAKE_BINARY_DIR}/LibraryPch.cpp)
        target_compile_options(library_pch PRIVATE ${VELMORA_WARNINGS})
        target_precompile_headers(library_pch PRIVATE ${VELMORA_LIBRARY_PCH})
    endif()
    target_precompile_headers(${target} REUSE_FROM library_pch)
endfunction()

# velmora_library(name SOURCES ... DEPS ... PRIVATE_DEPS ... HEADERS ... BASE ...): one static library per
# folder of the program; DEPS are linked publicly (their headers show through this library's), PRIVATE_DEPS
# privately. HEADERS and BASE as for velmora_include_root.
function(velmora_library name)
    cmake_parse_arguments(ARG "" "BASE" "SOURCES;DEPS;PRIVATE_DEPS;HEADERS" ${ARGN})
    velmora_include_root(${name} HEADERS ${ARG_HEADERS} BASE ${ARG_BASE})
    if(NOT ARG_SOURCES)
        # A folder with headers only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${${name}_INCLUDE_ROOT})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${${name}_INCLUDE_ROOT})
    target_compile_options(${name} PRIVATE ${VELMORA_WARNINGS})
    velmora_library_pch(${name})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# velmora_sources(out dir): the .cpp files of a folder and its subfolders, found at configure time.
function(velmora_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(${out} ${found} PARENT_SCOPE)
endfunction()
