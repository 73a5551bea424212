# The program is four layers, each a static library in its own folder of src:
# store (files and folders) <- media (sound) <- ui (windows) <- app (start-up).
# A layer includes its own headers and those of the layers below it, always
# as "<layer>/Name.h". Each layer's headers are reached through a folder of
# the build tree that holds only a link to that layer's source folder, so a
# layer's include path has its own folder and those it links publicly and
# nothing else: an include of a layer above does not resolve and fails the build.
function(orfelik_layer target)
    get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} SYMBOLIC)
    add_library(${target} STATIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
