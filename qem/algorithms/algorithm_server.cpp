#include "qem/algorithms/algorithm_server.h"

bool AlgorithmServer::SetOptions(Options*) { return false; }

Options* AlgorithmServer::CopyOptions(bool) { return nullptr; }

DataType* AlgorithmServer::DoAlgVerb(const char*, AlgResultID*, LONG, LONG) { return nullptr; }

DataType* AlgorithmServer::InstVar() { return nullptr; }

bool AlgorithmServer::MakeAlgPlots(AlgResultID*) { return false; }

MvNames* AlgorithmServer::GetAlgInfo(AlgResultID*) { return nullptr; }
