// Calls against SIPp as the far end, states reported in order.
#include "peers.h"

#include <gtest/gtest.h>

using namespace zktest;
using sip::InvState;

namespace {

const char *kAddr = "127.0.0.22";

class Calls : public ::testing::Test {
protected:
    Process sipp;
    int port = 0;

    void start_sipp(const std::vector<std::string> &scenario_args)
    {
        port = free_udp_port(kAddr);
        // In the foreground (no -bg), so that we keep its PID.
        std::vector<std::string> argv = {ZK_SIPP, "-i", kAddr, "-p", std::to_string(port), "-m", "1",
                                         "-nostdin", "-trace_err",
                                         "-error_file", temp_dir() + "/sipp_err.log"};
        argv.insert(argv.end(), scenario_args.begin(), scenario_args.end());
        ASSERT_TRUE(sipp.start(argv, temp_dir() + "/sipp.log"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(sipp.running());
    }
    // The id of the first incoming call, or -1 when none arrived in time.
    int first_incoming_call()
    {
        if (!wait_for([&] {
                std::lock_guard<std::mutex> lk(events->mu);
                return !events->incoming.empty();
            }))
            return -1;
        std::lock_guard<std::mutex> lk(events->mu);
        return events->incoming[0];
    }
    std::string peer_uri(const std::string &user) const
    {
        return "sip:" + user + "@" + kAddr + ":" + std::to_string(port);
    }
    void SetUp() override
    {
        ASSERT_EQ(sip::kOk, start_stack());
        events->clear();
    }
    void TearDown() override
    {
        stop_stack();
        sipp.stop();
    }
};

}  // namespace

TEST_F(Calls, OutgoingCallRunsThroughTheStatesAndEndsWithOurBye)
{
    start_sipp({"-sn", "uas"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Confirmed;
    }));
    EXPECT_TRUE(sip::call_is_active(call));
    EXPECT_EQ(1u, sip::call_get_count());
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ(sip::MediaStatus::Active, ci.media_status);
    EXPECT_EQ(sip::Role::Caller, ci.role);
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    EXPECT_EQ(0, sipp.wait_exit(20000));
    auto s = events->states_of(call);
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Connecting,
                                  InvState::Confirmed, InvState::Disconnected};
    EXPECT_EQ(want, s);
    EXPECT_FALSE(sip::call_is_active(call));
}

TEST_F(Calls, PeerByeDisconnectsTheCall)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_bye.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    auto s = events->states_of(call);
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Connecting,
                                  InvState::Confirmed, InvState::Disconnected};
    EXPECT_EQ(want, s);
    EXPECT_EQ(0, sipp.wait_exit(20000));
}

TEST_F(Calls, IncomingCallIsAnsweredAndTheCallerHangsUp)
{
    start_sipp({"-sn", "uac", "-d", "500", "-s", "0001",
                std::string("127.0.0.1:") + std::to_string(sip::transport_local_port())});
    const int call = first_incoming_call();
    ASSERT_NE(-1, call);
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ(InvState::Incoming, ci.state);
    EXPECT_EQ(std::string::npos, ci.remote_info.find("tag="));
    EXPECT_NE(std::string::npos, ci.remote_info.find("<sip:"));
    ASSERT_EQ(sip::kOk, sip::call_answer(call, 200));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    std::vector<InvState> want = {InvState::Incoming, InvState::Connecting, InvState::Confirmed,
                                  InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    EXPECT_EQ(0, sipp.wait_exit(20000));
}

TEST_F(Calls, EarlyOutgoingCallIsCancelled)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_ring_cancel.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Early;
    }));
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    std::vector<InvState> want = {InvState::Calling, InvState::Early, InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    EXPECT_FALSE(sip::call_is_active(call));
    // The peer saw CANCEL, answered 487 and got its ACK.
    EXPECT_EQ(0, sipp.wait_exit(30000));
}

TEST_F(Calls, IncomingCallCancelledByThePeerIsMissed)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uac_cancel.xml", "-s", "0001",
                std::string("127.0.0.1:") + std::to_string(sip::transport_local_port())});
    const int call = first_incoming_call();
    ASSERT_NE(-1, call);
    sip::CallInfo ci;
    ASSERT_EQ(sip::kOk, sip::call_get_info(call, &ci));
    EXPECT_EQ("\"Early Bird\" <sip:caller@" + std::string(kAddr) + ":" + std::to_string(port) + ">",
              ci.remote_info);
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Disconnected;
    }));
    std::vector<InvState> want = {InvState::Incoming, InvState::Disconnected};
    EXPECT_EQ(want, events->states_of(call));
    {
        std::lock_guard<std::mutex> lk(events->mu);
        ASSERT_EQ(1u, events->disconnect_status.size());
        EXPECT_EQ(487, events->disconnect_status[0].second);
    }
    EXPECT_FALSE(sip::call_is_active(call));
    EXPECT_EQ(0u, sip::call_get_count());
    EXPECT_EQ(0, sipp.wait_exit(30000));
}

TEST_F(Calls, HoldAndResumeReachThePeerAsSendonlyThenSendrecv)
{
    start_sipp({"-sf", std::string(ZK_SIPSTACK_TESTDATA) + "/uas_hold.xml"});
    int call = -1;
    ASSERT_EQ(sip::kOk, sip::call_make_call(0, peer_uri("1234"), &call));
    ASSERT_TRUE(wait_for([&] {
        auto s = events->states_of(call);
        return !s.empty() && s.back() == InvState::Confirmed;
    }));
    auto media_now = [&] {
        sip::CallInfo ci;
        sip::call_get_info(call, &ci);
        return ci.media_status;
    };
    EXPECT_EQ(sip::MediaStatus::Active, media_now());
    ASSERT_EQ(sip::kOk, sip::call_set_hold(call));
    ASSERT_TRUE(wait_for([&] { return media_now() == sip::MediaStatus::LocalHold; }));
    ASSERT_EQ(sip::kOk, sip::call_reinvite(call, true));
    ASSERT_TRUE(wait_for([&] { return media_now() == sip::MediaStatus::Active; }));
    // Hold and resume do not change the invite state.
    std::vector<InvState> want = {InvState::Calling, InvState::Connecting, InvState::Confirmed};
    EXPECT_EQ(want, events->states_of(call));
    ASSERT_EQ(sip::kOk, sip::call_hangup(call));
    // SIPp fails the call (exit status 1) if either re-INVITE lacked its attribute.
    EXPECT_EQ(0, sipp.wait_exit(30000));
}
