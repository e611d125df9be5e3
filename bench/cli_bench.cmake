target_link_libraries(${name} PRIVATE tarvena_cli)
target_compile_definitions(${name} PRIVATE TARVENA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
