target_link_libraries(${name} PRIVATE tarvena_rate)
