# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The receiver's release: 32-bit big-endian MIPS, fully static on musl, which
# tools/sources.sh builds from Debian's source package.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(RX_TRIPLE mips-linux-gnu)
# Every MIPS32 processor from release 1 on, soft-float o32: no floating-point
# instruction is ever executed, so a core without an FPU needs no emulator in
# its kernel. musl and the builtins are built the same way.
set(RX_ARCH_FLAGS -march=mips32 -fno-pie -msoft-float)

# rx_source(NAME): what tools/sources.sh NAME built, in the environment
# variable RX_<NAME> (the toolchain file is read again for every check).
# What it said is shown once it is done. When it could not build the entry
# (its source missing, with no archive to fetch it from), its last line is
# kept in RX_MISSING, which the project's CMakeLists.txt says as its one
# message at once (an error here would bring CMake's own about compilers).
macro(rx_source name)
  string(TOUPPER "RX_${name}" var)
  if(NOT DEFINED ENV{${var}} AND NOT RX_MISSING)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/sources.sh ${name}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE said
                    ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      string(REGEX REPLACE ".*\n" "" RX_MISSING "${said}")
    else()
      if(said)
        message(STATUS "${said}")
      endif()
      set(ENV{${var}} ${path})
    endif()
  endif()
endmacro()
rx_source(musl)
# the compiler's run-time routines, for release 1 and soft-float, in place of libgcc
rx_source(builtins)
if(RX_MISSING)
  set(CMAKE_C_COMPILER ${RX_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${RX_TRIPLE}-g++)
  return()
endif()
# Derived from the cache on every configure, never cached themselves.
set(RX_BUILTINS $ENV{RX_BUILTINS}/lib/libbuiltins.a)
set(RX_BUILTINS_LICENSE $ENV{RX_BUILTINS}/LICENSE.compiler-rt)
set(RX_MUSL_DIR $ENV{RX_MUSL})
set(RX_MUSL_INCLUDE $ENV{RX_MUSL}/include)
set(RX_MUSL_LIB $ENV{RX_MUSL}/lib)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips)
