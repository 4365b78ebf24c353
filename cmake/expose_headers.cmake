# A library's headers reach the library itself and the code that links it, and nothing else.
# Each layer folder's headers are seen through a folder of their own in the build tree that
# holds only links to them, so "engine/x.h" resolves for the engine and whatever links it, while
# a layer that does not link the engine cannot include it. A subfolder with a CMakeLists.txt of
# its own is another layer and is left out.
function(ostrello_expose_headers target)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" root_name "${folder}")
    set(root ${PROJECT_BINARY_DIR}/include/${root_name})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
    foreach(header IN LISTS headers)
        get_filename_component(dir ${header} DIRECTORY)
        set(nested FALSE)
        while(dir)
            if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
                set(nested TRUE)
            endif()
            get_filename_component(dir ${dir} DIRECTORY)
        endwhile()
        if(NOT nested AND NOT EXISTS ${root}/${folder}/${header})
            get_filename_component(parent ${root}/${folder}/${header} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header}
                SYMBOLIC)
        endif()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    elseif(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
