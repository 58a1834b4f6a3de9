# qelto_add_subsystem(<folder> [DEPS <target>...])
#   Builds src/<folder> (every .cpp under it, except *_gen.cpp build-time
#   generators) as the static library qelto_<folder>.
function(qelto_add_subsystem folder)
  cmake_parse_arguments(S "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_gen\\.cpp$")
  if(sources)
    add_library(qelto_${folder} STATIC ${sources})
    target_include_directories(qelto_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qelto_${folder} PUBLIC ${S_DEPS})
  else()
    # A folder with no code yet still takes part in the layering.
    add_library(qelto_${folder} INTERFACE)
    target_include_directories(qelto_${folder} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(qelto_${folder} INTERFACE ${S_DEPS})
  endif()
endfunction()
