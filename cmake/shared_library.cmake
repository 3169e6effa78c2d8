# The project's shared libraries are made the same way: of internal object libraries and internal
# position-independent static libraries, compiled once for every library that holds them, with a
# version script of the library's own that exports exactly its interface (on ELF platforms; on
# Windows the export attributes of its own objects decide). The core (libcexpr), the evaluator
# component (libcexpr_eval) and any further front end library are each one call:
#
#   cexpr_add_shared_library(<target> OBJECTS <object libraries>... [LINK <static libraries>...]
#                            VERSION_SCRIPT <file> [EXPORT_NAME <name>])
#
# The objects are all part of the library; of the static libraries only what the objects use.
# Their symbols are local to the library unless the version script names them, so that the same
# internal code can sit, hidden, in several shared libraries.
#
# SPDX-License-Identifier: MIT
function(cexpr_add_shared_library target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "VERSION_SCRIPT;EXPORT_NAME" "OBJECTS;LINK")
    set(objects)
    foreach(library IN LISTS ARG_OBJECTS)
        list(APPEND objects $<TARGET_OBJECTS:${library}>)
    endforeach()
    add_library(${target} SHARED ${objects})
    target_link_libraries(${target} PRIVATE ${ARG_LINK})
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    if(ARG_EXPORT_NAME)
        set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME})
    endif()
    if(CMAKE_SYSTEM_NAME MATCHES "Linux|FreeBSD|NetBSD|OpenBSD|GNU")
        # Visibility alone still exports the standard-library templates that the library
        # instantiates; the version script keeps exactly the interface.
        target_link_options(${target} PRIVATE "LINKER:--version-script=${ARG_VERSION_SCRIPT}")
        # Every symbol the library needs must resolve at link time, except under a sanitizer,
        # whose runtime only the executable brings.
        if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
            target_link_options(${target} PRIVATE "LINKER:--no-undefined")
        endif()
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_VERSION_SCRIPT})
    endif()
endfunction()
