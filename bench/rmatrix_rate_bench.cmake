target_link_libraries(${name} PRIVATE tarvena_rmatrix tarvena_rate)
