# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
#
# The package of a build: its install, stripped, as NAME.tar.gz with every
# file under NAME/, and SHA256SUMS beside it, in BUILD/package. The same tree
# gives the same bytes: the files' times are SOURCE_DATE_EPOCH (by default
# the last commit's time, or, in a tree unpacked from the source tarball,
# which has no history, the time its files carry), their owner root, their
# order by name, their modes without the builder's umask.
#   cmake -D BUILD=DIR -D SOURCE=DIR -D NAME=rxtools-VERSION-PROCESSOR -P package.cmake
set(out ${BUILD}/package)
set(stage ${out}/stage)
file(REMOVE_RECURSE ${out})

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR epoch STREQUAL "")
    file(TIMESTAMP ${SOURCE}/CMakeLists.txt epoch "%s" UTC)
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage}/${NAME} --strip
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package: the install into ${stage} failed")
endif()
execute_process(COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${epoch}
                            --mode=u+rwX,go+rX,go-w --format=gnu -cf - ${NAME}
                COMMAND gzip -9n
                WORKING_DIRECTORY ${stage} OUTPUT_FILE ${out}/${NAME}.tar.gz RESULTS_VARIABLE statuses)
file(REMOVE_RECURSE ${stage})
if(NOT statuses STREQUAL "0;0")
  file(REMOVE ${out}/${NAME}.tar.gz)
  message(FATAL_ERROR "package: tar and gzip of ${NAME} failed")
endif()
file(SHA256 ${out}/${NAME}.tar.gz sum)
file(WRITE ${out}/SHA256SUMS "${sum}  ${NAME}.tar.gz\n")
message(STATUS "package: ${out}/${NAME}.tar.gz")
