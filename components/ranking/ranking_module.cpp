// The component's entry points: one library serving both ranking classes.
#include "components/ranking/rank_servers.h"
#include "components/ranking/ranking_server.h"
#include "interfaces/ranking.h"
#include "platform/com/class_factory.h"

namespace {

// Each entry pairs a class id with the factory for its server. DllGetClassObject passes the whole
// table on, so a further class is made obtainable by adding it here.
platform::ServedClass served[] = {
    {&CLSID_RankSamples, platform::ClassFactory(ranking::NewRankSamples)},
    {&CLSID_RankVariables, platform::ClassFactory(ranking::NewRankVariables)},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

// S_FALSE asks COM to keep the library loaded while a server of either class is alive, because
// that object's code lives here.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ranking::LiveServers() == 0 ? S_OK : S_FALSE;
}
