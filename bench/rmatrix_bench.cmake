target_link_libraries(${name} PRIVATE tarvena_rmatrix_adapter tarvena_rmatrix)
