cmake_minimum_required(VERSION 3.25)
# Runs as `cmake -P`: `groff -man -ww -z` on PAGE must print nothing and succeed.
execute_process(COMMAND groff -man -ww -z ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (${rc}):\n${out}${err}")
endif()
