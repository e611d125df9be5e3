find_package(GSL REQUIRED)
target_link_libraries(${name} PRIVATE tarvena_numerics GSL::gsl)
