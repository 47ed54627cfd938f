# Replays the seed corpus, then explores for a bounded number of runs and seconds, with the
# target's input length and dictionary from options.txt.
get_filename_component(name ${FUZZER} NAME)
set(max_len 65536)
set(dict_option)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/options.txt lines REGEX "^${name}[ \t]")
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(GET fields 1 max_len)
  list(GET fields 2 dict)
  if(NOT dict STREQUAL "-")
    set(dict_option -dict=${CMAKE_CURRENT_LIST_DIR}/dict/${dict})
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${FUZZER} -runs=20000 -max_total_time=15 -max_len=${max_len} ${dict_option}
                        -rss_limit_mb=2048 -timeout=30 ${SCRATCH} ${CORPUS}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzzer ${FUZZER} failed with ${rc}")
endif()
