#include "app/Program.h"

Program::Program() = default;
Program::~Program() = default;

void Program::start() {}
