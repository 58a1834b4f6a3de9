# qelto_compile_forms(TARGET <target> SOURCE <form source> NAME <identifier>)
#   Compiles a form description source with qelto-forms when the build runs
#   and adds to TARGET a generated unit that defines
#     extern const std::uint8_t <NAME>[];  extern const std::uint32_t <NAME>Length;
#   and a header <NAME>_handlers.inc on TARGET's include path with one
#   QELTO_HANDLER(name) line per handler the source declares, in table order.
#   Every file beside the source (pictures) is a dependency.
set(QELTO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QeltoEmbed.cmake)

function(qelto_compile_forms)
  cmake_parse_arguments(F "" "TARGET;SOURCE;NAME" "" ${ARGN})
  get_filename_component(src ${F_SOURCE} ABSOLUTE)
  get_filename_component(src_dir ${src} DIRECTORY)
  file(GLOB_RECURSE beside CONFIGURE_DEPENDS ${src_dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME})
  add_custom_command(
    OUTPUT ${out}.bin ${out}_handlers.inc ${out}.cpp
    COMMAND $<TARGET_FILE:qelto-forms> compile ${src} ${out}.bin ${out}_handlers.inc
    COMMAND ${CMAKE_COMMAND} -DIN=${out}.bin -DOUT=${out}.cpp -DNAME=${F_NAME} -P ${QELTO_EMBED_SCRIPT}
    DEPENDS qelto-forms ${beside} ${QELTO_EMBED_SCRIPT}
    COMMENT "Compiling the form description ${F_SOURCE}")
  target_sources(${F_TARGET} PRIVATE ${out}.cpp)
  target_include_directories(${F_TARGET} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qelto_compile_constants(TARGET <target> SOURCE <constants source> NAME <identifier>)
#   Compiles a constant-block source with qelto-forms and adds to TARGET a
#   generated unit defining <NAME>[] and <NAME>Length as above, and a header
#   <NAME>.h on TARGET's include path with each constant's offset in the block.
function(qelto_compile_constants)
  cmake_parse_arguments(F "" "TARGET;SOURCE;NAME" "" ${ARGN})
  get_filename_component(src ${F_SOURCE} ABSOLUTE)
  get_filename_component(src_dir ${src} DIRECTORY)
  file(GLOB_RECURSE beside CONFIGURE_DEPENDS ${src_dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME})
  add_custom_command(
    OUTPUT ${out}.bin ${out}.h ${out}.cpp
    COMMAND $<TARGET_FILE:qelto-forms> constants ${src} ${out}.bin ${out}.h
    COMMAND ${CMAKE_COMMAND} -DIN=${out}.bin -DOUT=${out}.cpp -DNAME=${F_NAME} -P ${QELTO_EMBED_SCRIPT}
    DEPENDS qelto-forms ${beside} ${QELTO_EMBED_SCRIPT}
    COMMENT "Compiling the constant block ${F_SOURCE}")
  target_sources(${F_TARGET} PRIVATE ${out}.cpp)
  target_include_directories(${F_TARGET} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
