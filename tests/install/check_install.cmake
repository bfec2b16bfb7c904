# Installs the build into a fresh temporary prefix and checks that the
# installed program finds its pictures: the files are where the install rules
# put them, and picture_probe, copied beside the installed executable, loads
# both through the program's own lookup. The same probe in a folder without
# that layout finds nothing, so nothing but the layout served it.
#   -DBUILD_DIR=... -DPREFIX=... -DCONFIG=... -DPROBE=... -DPROGRAM_NAME=...
#   -DBINDIR=... -DPICTURES_DIR=... -DSOURCE_PICTURES=a.png;b.png
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

if(NOT EXISTS "${PREFIX}/${BINDIR}/${PROGRAM_NAME}")
  message(FATAL_ERROR "the program is not installed as ${PREFIX}/${BINDIR}/${PROGRAM_NAME}:\n${out}")
endif()
foreach(picture IN LISTS SOURCE_PICTURES)
  cmake_path(GET picture FILENAME name)
  set(installed "${PREFIX}/${PICTURES_DIR}/${name}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "${name} is not installed as ${installed}:\n${out}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${picture}" "${installed}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${installed} differs from ${picture}")
  endif()
endforeach()

# The probe where the installed program lies, then where nothing lies beside it.
cmake_path(GET PROBE FILENAME probe_name)
set(expected "^Lumivar64\\.png 64x64\r?\nLumivar512\\.png 512x512\r?\n$")
file(COPY "${PROBE}" DESTINATION "${PREFIX}/${BINDIR}")
execute_process(COMMAND "${PREFIX}/${BINDIR}/${probe_name}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "${expected}")
  message(FATAL_ERROR "the installed layout does not give the pictures (exit ${status}):\n${out}${err}")
endif()

file(COPY "${PROBE}" DESTINATION "${PREFIX}/elsewhere/bin")
execute_process(COMMAND "${PREFIX}/elsewhere/bin/${probe_name}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "^Lumivar64\\.png missing\r?\nLumivar512\\.png missing\r?\n$")
  message(FATAL_ERROR "pictures were found without the installed layout (exit ${status}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
