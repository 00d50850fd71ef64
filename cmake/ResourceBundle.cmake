# ks_resource_bundle(<target> <name> <folder>): compiles the PNG files of <folder> into <target> as
# one resource bundle (see tools/resource-bundle.cmake). The bundle's entries are named
# "<folder name>/<path under the folder>"; registerResourceBundle_<name>() registers them with the
# engine's resource library. Declare that function where it is called:
#   bool registerResourceBundle_<name>();
function(ks_resource_bundle target name folder)
  get_filename_component(folder "${folder}" ABSOLUTE)
  set(script "${PROJECT_SOURCE_DIR}/tools/resource-bundle.cmake")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/resource_bundle_${name}.cpp")
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${folder}/*")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DNAME=${name} -DFOLDER=${folder} -DOUTPUT=${output} -P "${script}"
    DEPENDS "${script}" ${inputs}
    COMMENT "Bundling the resources of ${folder}"
    VERBATIM)
  # The target may come from another folder, where this folder's commands are not seen: a target
  # here makes the file first.
  add_custom_target(${target}_bundle_${name} DEPENDS "${output}")
  add_dependencies(${target} ${target}_bundle_${name})
  target_sources(${target} PRIVATE "${output}")
endfunction()
