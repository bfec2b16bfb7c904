# Runs report_probe and checks its exit status, its standard error and, when
# GOLDEN is given, its standard output against a golden report whose first
# line (the date and time of the run) is not compared. The report is compared
# as bytes (in hexadecimal), so that its CR LF line ends count.
#   -DPROBE=... -DCOUNT=... -DFILE=... -DOUT=... -DEXPECT_EXIT=0|1 -DEXPECT_STDERR=regex [-DGOLDEN=path]
execute_process(
  COMMAND ${PROBE} ${COUNT} ${FILE}
  OUTPUT_FILE ${OUT}
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}\nstderr:\n${err}")
endif()
if(NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "standard error does not match '${EXPECT_STDERR}':\n${err}")
endif()

# The hexadecimal bytes after the first CR LF (0d0a at a byte boundary).
function(after_first_line hex result)
  string(LENGTH "${hex}" length)
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 4 pair)
    if(pair STREQUAL "0d0a")
      math(EXPR i "${i} + 4")
      string(SUBSTRING "${hex}" ${i} -1 rest)
      set(${result} "${rest}" PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  set(${result} "" PARENT_SCOPE)
endfunction()

file(READ ${OUT} out HEX)
if(DEFINED GOLDEN)
  file(READ ${GOLDEN} expected HEX)
  if(NOT out MATCHES "^446174653a20")  # "Date: "
    message(FATAL_ERROR "the report does not start with \"Date: \" (see ${OUT})")
  endif()
  after_first_line("${out}" out_rest)
  after_first_line("${expected}" expected_rest)
  if(NOT out_rest STREQUAL expected_rest)
    message(FATAL_ERROR "the report ${OUT} differs from ${GOLDEN}")
  endif()
elseif(NOT out STREQUAL "")
  message(FATAL_ERROR "expected no report, got one in ${OUT}")
endif()
