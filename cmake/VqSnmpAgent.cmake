# vq_snmp_agent(<fixture> DATA <data-file> PROPERTIES_VAR <var>): the test SNMP agent
# (scripts/snmp_agent: Debian's snmpd on 127.0.0.1, serving <data-file> through vqsnmpdata) as a
# CTest fixture of this folder. Tests that need it take the properties left in <var>:
#
#   vq_snmp_agent(lm_agent DATA ${CMAKE_CURRENT_SOURCE_DIR}/tests/agent.data PROPERTIES_VAR props)
#   vq_add_test(lm_tests SOURCES ... LIBS ... PROPERTIES ${props})
#
# The agent starts once before the first such test and stops after the last; the tests find its
# state folder in VQ_SNMP_AGENT_DIR (read through platform/testing/snmp_agent.h). Where snmpd
# cannot start, the fixture still passes and the tests skip, saying why.
function(vq_snmp_agent fixture)
  cmake_parse_arguments(A "" "DATA;PROPERTIES_VAR" "" ${ARGN})
  if(NOT A_DATA OR NOT A_PROPERTIES_VAR)
    message(FATAL_ERROR "vq_snmp_agent(${fixture}): DATA and PROPERTIES_VAR are required")
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${fixture})
  set(script ${PROJECT_SOURCE_DIR}/scripts/snmp_agent)
  add_test(NAME ${fixture}_start
           COMMAND ${script} start ${dir} ${A_DATA} $<TARGET_FILE:vqsnmpdata>)
  add_test(NAME ${fixture}_stop COMMAND ${script} stop ${dir})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 60)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 30)
  # Tests replace the agent's objects: those of one agent never run at the same time.
  set(${A_PROPERTIES_VAR} FIXTURES_REQUIRED ${fixture} RESOURCE_LOCK ${fixture}
      ENVIRONMENT VQ_SNMP_AGENT_DIR=${dir} PARENT_SCOPE)
endfunction()
