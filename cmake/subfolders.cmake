# Adds every folder below the current one that has a CMakeLists.txt of its
# own, in name order: a new command family (or its tests) needs no other edit.
function(velmo_add_subfolders)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT files)
  foreach(file ${files})
    get_filename_component(dir ${file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
