target_link_libraries(${name} PRIVATE tarvena_rate tarvena_rate_adapter)
