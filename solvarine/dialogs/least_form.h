#pragma once
// What a dialog not built yet answers when it is run: error 20000 of severity 2 from the class,
// "not built yet", and the Cancel answer.
int NotBuiltYet(const char* className);
