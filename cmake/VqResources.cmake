# vq_add_resources(<name> SOURCE <file.rc.txt> [OUTPUT <file name>] [EMBED <target>]
#                  [DATA <files>...])
# Compiles a resource source with vqrc. Without EMBED the container is a data-only module,
# written to the library folder under OUTPUT (default <name>.xrs) by the target <name>; with
# EMBED the container is compiled into that code library, whose loads then find the resources.
# EMBED is called in the folder that owns the library: no folder adds sources to another's.
# DATA names the files the source's RCDATA lines read, so that a change to one rebuilds.
function(vq_add_resources name)
  cmake_parse_arguments(R "" "SOURCE;OUTPUT;EMBED" "DATA" ${ARGN})
  get_filename_component(source ${R_SOURCE} ABSOLUTE)
  if(R_EMBED)
    get_target_property(owner ${R_EMBED} SOURCE_DIR)
    if(NOT owner STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      message(FATAL_ERROR "vq_add_resources: ${R_EMBED} belongs to ${owner}; embed it there")
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND vqrc --embed ${source} ${out}
      DEPENDS vqrc ${source} ${R_DATA}
      COMMENT "Embedding resources ${R_SOURCE}")
    target_sources(${R_EMBED} PRIVATE ${out})
  else()
    if(NOT R_OUTPUT)
      set(R_OUTPUT ${name}.xrs)
    endif()
    set(out ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${R_OUTPUT})
    add_custom_command(OUTPUT ${out}
      COMMAND vqrc ${source} ${out}
      DEPENDS vqrc ${source} ${R_DATA}
      COMMENT "Compiling resources ${R_SOURCE}")
    add_custom_target(${name} ALL DEPENDS ${out})
    set_target_properties(${name} PROPERTIES VQ_RESOURCE_FILE ${out})
  endif()
endfunction()
