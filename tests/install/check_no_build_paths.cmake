# Checks that an executable holds no path of the machine it was built on: no
# byte sequence of any of PATHS, neither in UTF-8 nor in UTF-16LE (the form of
# Qt's string literals). Debug information, which names the source files by
# design, is stripped from a copy first when OBJCOPY is given.
#   -DEXECUTABLE=... -DCOPY=... [-DOBJCOPY=...] -DPATHS=dir1;dir2
cmake_policy(VERSION 3.25)
set(file "${EXECUTABLE}")
if(OBJCOPY)
  execute_process(COMMAND "${OBJCOPY}" --strip-debug "${EXECUTABLE}" "${COPY}"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJCOPY} --strip-debug failed (${status}): ${err}")
  endif()
  set(file "${COPY}")
endif()
file(READ "${file}" bytes HEX)

# Whether `needle` (hexadecimal) occurs in `bytes` at a byte boundary.
function(contains_bytes bytes needle result)
  set(${result} FALSE PARENT_SCOPE)
  set(offset 0)
  while(TRUE)
    string(SUBSTRING "${bytes}" ${offset} -1 rest)
    string(FIND "${rest}" "${needle}" at)
    if(at EQUAL -1)
      return()
    endif()
    math(EXPR position "${offset} + ${at}")
    math(EXPR odd "${position} % 2")
    if(odd EQUAL 0)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    math(EXPR offset "${position} + 1")
  endwhile()
endfunction()

foreach(path IN LISTS PATHS)
  string(HEX "${path}" utf8)
  # UTF-16LE of an ASCII path: every byte followed by a zero byte.
  string(REGEX REPLACE "(..)" "\\100" utf16le "${utf8}")
  foreach(form utf8 utf16le)
    contains_bytes("${bytes}" "${${form}}" found)
    if(found)
      message(FATAL_ERROR "${EXECUTABLE} holds the path ${path} (${form})")
    endif()
  endforeach()
endforeach()
if(OBJCOPY)
  file(REMOVE "${COPY}")
endif()
