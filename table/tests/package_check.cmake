# Installs the whole build into a fresh prefix, then configures, builds and runs the
# consumer project against it through find_package(tabkit32).  Also checks where the
# installed headers lie: the window layer's under include/kobel/ui, none as a bare
# include/ui.
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch> -DCONSUMER_DIR=<consumer source>
#         [-DCONSUMER_FLAGS=<compile and link flags>] -P package_check.cmake
foreach(var BUILD_DIR WORK_DIR CONSUMER_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE configs ${prefix}/*/tabkit32Config.cmake)
if(NOT configs)
  message(FATAL_ERROR "no tabkit32Config.cmake under ${prefix}")
endif()
file(GLOB pc_files ${prefix}/*/pkgconfig/tabkit32.pc)
get_filename_component(config_dir ${configs} DIRECTORY)
get_filename_component(pc_dir ${pc_files} DIRECTORY)
get_filename_component(libdir_of_config ${config_dir}/../.. ABSOLUTE)
get_filename_component(libdir_of_pc ${pc_dir}/.. ABSOLUTE)
if(NOT libdir_of_config STREQUAL libdir_of_pc)
  message(FATAL_ERROR "the CMake package (${config_dir}) is not beside tabkit32.pc (${pc_dir})")
endif()
if(EXISTS ${prefix}/include/ui)
  message(FATAL_ERROR "the window layer's headers went to a bare include/ui")
endif()
if(NOT EXISTS ${prefix}/include/kobel/ui/frame_window.h)
  message(FATAL_ERROR "the window layer's headers are not under include/kobel/ui")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer_build} -G Ninja
  -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_C_FLAGS=${CONSUMER_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}")
run(${CMAKE_COMMAND} --build ${consumer_build})
execute_process(COMMAND ${consumer_build}/consumer WORKING_DIRECTORY ${consumer_build}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer failed (${rc}): ${out}${err}")
endif()
message(STATUS "${out}")
