/*
 * Checks how the broadcast hub delivers a verb and its payload to the receptors subscribed to it.
 * The fixture sets up four recorders with different verb lists; a broadcast appends one line per
 * delivery to a log they share, which shows both who was reached and in which order. Reference
 * counts show what the hub holds, and taking the hub away shows that a broadcast then reaches
 * nobody. A recorder must be made the hub's default before it subscribes, since its own
 * subscriptions name no receiver.
 */
#include "qem/workspace/broadcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/tests/qem_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/workspace_functions.h"

namespace {

using Log = std::vector<std::string>;

// A receptor that notes every delivery as "name:verb" and answers 0 to the verb it refuses.
class Recorder : public BroadcastReceptor {
 public:
  Recorder(const char* name, std::vector<ULONG> verbs, Log* log, int* alive)
      : name_(name), verbs_(std::move(verbs)), log_(log), alive_(alive) {
    ++*alive_;
  }
  ~Recorder() override { --*alive_; }
  // The base class adds verb 0, which is why BCV_GENERAL reaches recorders whose lists leave it
  // out.
  void Subscribe(CentralBroadcastFacility* hub) override {
    BroadcastReceptor::Subscribe(hub);
    for (ULONG verb : verbs_) hub->Subscribe(static_cast<BROADCAST_VERB>(verb));  // the default: this one
  }
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    log_->push_back(name_ + ":" + std::to_string(verb));
    payloads.push_back(payload);
    return verb == refuse ? 0 : 1;
  }
  // Matches no verb sent in these tests, so a recorder accepts what it gets until a test sets
  // this.
  ULONG refuse = 99;
  std::vector<RefClass*> payloads;

 private:
  std::string name_;
  std::vector<ULONG> verbs_;
  Log* log_;
  int* alive_;
};

class BroadcastTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    // The managers' receptors, created and subscribed in the order start-up makes them.
    central_ = add("CentralData", {8, 1, 2, 3, 4, 5, 6, 9});
    charts_ = add("CSM", {7, 13, 1, 2, 3, 4, 5, 6});
    selections_ = add("SSM", {9});
    exclusions_ = add("XSM", {8, 1, 2, 5, 3, 4, 6, 9, 11});
  }
  // Recorders write to alive_ through a plain pointer even in their destructor, so they have to go
  // while the fixture still exists.
  void TearDown() override {
    for (Recorder* r : {central_, charts_, selections_, exclusions_}) r->Release();
    QemFixture::TearDown();
  }
  Recorder* add(const char* name, std::vector<ULONG> verbs) {
    auto* r = new Recorder(name, std::move(verbs), &log_, &alive_);
    r->AddRef();  // the owner's reference
    hub()->SetDefaultReceptor(r);
    r->Subscribe(hub());
    return r;
  }
  static CentralBroadcastFacility* hub() { return qemLibraryState().hub; }
  Log delivered(BROADCAST_VERB verb, RefClass* payload = nullptr) {
    log_.clear();
    qemCBFBroadcast(verb, payload);
    return log_;
  }

  Log log_;
  int alive_ = 0;
  Recorder* central_ = nullptr;
  Recorder* charts_ = nullptr;
  Recorder* selections_ = nullptr;
  Recorder* exclusions_ = nullptr;
};

TEST_F(BroadcastTest, EachVerbReachesItsSubscribersInTheOrderTheySubscribed) {
  // The answer is 0 when a verb has no subscriber. Order follows the creation of the receptors,
  // not the place of a verb in a list: XSM lists verb 5 fourth and CSM lists it seventh, yet CSM
  // hears it first.
  const struct {
    BROADCAST_VERB verb;
    ULONG answer;
    Log expected;
  } cases[] = {
      {BCV_GENERAL, 1, {"CentralData:0", "CSM:0", "SSM:0", "XSM:0"}},
      {BCV_COLUMNS_DELETED, 1, {"CentralData:1", "CSM:1", "XSM:1"}},
      {BCV_COLUMNS_REORDERED, 1, {"CentralData:5", "CSM:5", "XSM:5"}},
      {BCV_XCLSET_RENAMED, 1, {"CSM:7"}},
      {BCV_DATA_CREATED, 1, {"CentralData:8", "XSM:8"}},
      {BCV_DATA_MERGED, 1, {"CentralData:9", "SSM:9", "XSM:9"}},
      {BCV_XCLSET_DELETED, 0, {}},
      {BCV_RESULT_REMOVED, 1, {"XSM:11"}},
      {BCV_UNUSED, 0, {}},
      {BCV_TITLES_CHANGED, 1, {"CSM:13"}},
      {static_cast<BROADCAST_VERB>(14), 0, {}},
  };
  auto* info = new DataInfo(3, 1, 2, 10);
  info->AddRef();
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(qemCBFBroadcast(c.verb, info), c.answer) << c.verb;
    EXPECT_EQ(log_, c.expected) << c.verb;
  }
  // The payload passes through untouched: the sender keeps the only reference.
  for (Recorder* r : {central_, charts_, selections_, exclusions_})
    for (RefClass* p : r->payloads) EXPECT_EQ(p, info);
  EXPECT_EQ(info->GetRefCount(), 1);
  EXPECT_EQ(info->NumTotalVars(), 6u);
  info->Release();
}

TEST_F(BroadcastTest, ARefusalStopsNobodyAndASecondSubscriptionDeliversTwice) {
  charts_->refuse = BCV_COLUMNS_DELETED;
  // XSM already took this verb in SetUp. The hub does not merge duplicates, so it is called twice.
  EXPECT_TRUE(hub()->Subscribe(BCV_COLUMNS_DELETED, exclusions_));
  EXPECT_EQ(delivered(BCV_COLUMNS_DELETED), (Log{"CentralData:1", "CSM:1", "XSM:1", "XSM:1"}));
}

TEST_F(BroadcastTest, TheHubHoldsItsReceptorsUntilItGoes) {
  // The owner's reference, the default registration, verb 0 and each of its own verbs.
  EXPECT_EQ(central_->GetRefCount(), 1 + 1 + 1 + 8);
  EXPECT_EQ(selections_->GetRefCount(), 1 + 1 + 1 + 1);
  hub()->Release();
  // The shared state would otherwise still point at the released hub, and qemCBFBroadcast depends
  // on that pointer.
  qemLibraryState().hub = nullptr;
  for (Recorder* r : {central_, charts_, selections_, exclusions_}) EXPECT_EQ(r->GetRefCount(), 1);
  EXPECT_EQ(alive_, 4);
}

// Shutdown destroys the hub before the managers, which may still announce changes.
TEST_F(BroadcastTest, WithoutAHubNothingIsDelivered) {
  hub()->Release();
  qemLibraryState().hub = nullptr;
  EXPECT_EQ(qemCBFBroadcast(BCV_COLUMNS_DELETED, nullptr), 0u);
  EXPECT_TRUE(log_.empty());
}

TEST(CentralBroadcastFacility, RefusesSubscriptionsItCannotKeep) {
  auto* hub = new CentralBroadcastFacility;
  hub->AddRef();
  EXPECT_FALSE(hub->Subscribe(BCV_COLUMNS_DELETED)) << "no default receptor yet";
  Log log;
  int alive = 0;
  auto* r = new Recorder("R", {}, &log, &alive);
  r->AddRef();
  hub->SetDefaultReceptor(r);
  // kBroadcastVerbs is already out of range as a verb. The refused call must not keep a reference,
  // so the count stays at 2: the owner's and the default registration.
  EXPECT_FALSE(hub->Subscribe(static_cast<BROADCAST_VERB>(kBroadcastVerbs), r));
  EXPECT_EQ(r->GetRefCount(), 2);
  EXPECT_EQ(hub->Broadcast(static_cast<BROADCAST_VERB>(kBroadcastVerbs), nullptr), 0u);
  EXPECT_TRUE(log.empty());
  hub->Release();
  r->Release();
  EXPECT_EQ(alive, 0);
}

}  // namespace
