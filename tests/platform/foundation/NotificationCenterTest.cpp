#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using namespace platform;

namespace {

struct Recorder {
    std::string label;
    std::vector<std::string>* log;
    std::function<void()> onCall;
    void got(const Notification& n) {
        log->push_back(label + ":" + n.name);
        if (onCall) onCall();
    }
};

}  // namespace

TEST(NotificationCenter, DeliversInRegistrationOrderAndFiltersBySender) {
    NotificationCenter center;
    std::vector<std::string> log;
    int senderA = 0, senderB = 0;
    Recorder first{"first", &log, {}}, second{"second", &log, {}}, onlyA{"onlyA", &log, {}};
    center.addObserver(&second, &Recorder::got, "N", nullptr);
    center.addObserver(&onlyA, &Recorder::got, "N", &senderA);
    center.addObserver(&first, &Recorder::got, "N", nullptr);
    center.addObserver(&first, &Recorder::got, "Other", nullptr);

    center.postNotificationName("N", &senderB);
    center.postNotificationName("N", &senderA);
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"second:N", "first:N", "second:N", "onlyA:N", "first:N", "second:N",
                                             "first:N"}));
}

TEST(NotificationCenter, CarriesUserInfoAndRemovesEveryRegistration) {
    NotificationCenter center;
    std::vector<bool> values;
    int observer = 0;
    center.addObserverBlock(
        &observer, [&](const Notification& n) { values.push_back(std::get<bool>(n.userInfo.at("ISREACHABLE"))); },
        "ISREACHABLE", nullptr);
    center.addObserverBlock(
        &observer, [&](const Notification&) { values.push_back(false); }, "ISREACHABLE", nullptr);
    center.postNotificationName("ISREACHABLE", nullptr, {{"ISREACHABLE", Value(true)}});
    center.removeObserver(&observer);
    center.postNotificationName("ISREACHABLE", nullptr, {{"ISREACHABLE", Value(true)}});
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST(NotificationCenter, RemovalDuringDeliveryIsSafeAndFinal) {
    NotificationCenter center;
    std::vector<std::string> log;
    Recorder self{"self", &log, {}}, victim{"victim", &log, {}}, remover{"remover", &log, {}}, last{"last", &log, {}};
    self.onCall = [&] { center.removeObserver(&self); };
    remover.onCall = [&] { center.removeObserver(&victim); };
    center.addObserver(&self, &Recorder::got, "N", nullptr);
    center.addObserver(&remover, &Recorder::got, "N", nullptr);
    center.addObserver(&victim, &Recorder::got, "N", nullptr);
    center.addObserver(&last, &Recorder::got, "N", nullptr);

    center.postNotificationName("N", nullptr);
    center.postNotificationName("N", nullptr);
    // victim was removed before its turn in the first post: it is never called.
    EXPECT_EQ(log, (std::vector<std::string>{"self:N", "remover:N", "last:N", "remover:N", "last:N"}));
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
    NotificationCenter center;
    std::vector<std::string> log;
    Recorder late{"late", &log, {}};
    Recorder adder{"adder", &log, {}};
    adder.onCall = [&] {
        if (log.size() == 1) center.addObserver(&late, &Recorder::got, "N", nullptr);
    };
    center.addObserver(&adder, &Recorder::got, "N", nullptr);
    center.postNotificationName("N", nullptr);
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"adder:N", "adder:N", "late:N"}));
}

TEST(NotificationCenter, DefaultCenterIsOnePerProcess) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
