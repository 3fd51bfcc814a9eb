// Our REGISTER client against Kamailio as a Digest registrar.
#include <algorithm>
#include "peers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zktest;

namespace {

const char *kAddr = "127.0.0.21";

std::string read_all(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void replace_all(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

class Registrar : public ::testing::Test {
protected:
    Process kam;
    int port = 0;

    std::string cfg_path, rundir;

    void start_registrar(const std::string &realm, unsigned max_expires = 3600,
                         unsigned nonce_expire = 300)
    {
        port = free_udp_port(kAddr);
        std::string cfg = read_all(std::string(ZK_SIPSTACK_TESTDATA) + "/registrar.cfg");
        replace_all(cfg, "LISTEN", std::string(kAddr) + ":" + std::to_string(port));
        replace_all(cfg, "REALM", realm);
        replace_all(cfg, "SECRET", "s3cret-pw");
        replace_all(cfg, "MAXEXP", std::to_string(max_expires));
        replace_all(cfg, "NONCEEXP", std::to_string(nonce_expire));
        cfg_path = write_file("kamailio.cfg", cfg);
        rundir = temp_dir();
        run_registrar();
    }

    // (Re)starts Kamailio on the configuration and port chosen above.
    void run_registrar()
    {
        ASSERT_TRUE(kam.start({ZK_KAMAILIO, "-DD", "-E", "-f", cfg_path, "-P", rundir + "/kam.pid",
                               "-Y", rundir, "-w", rundir},
                              rundir + "/kamailio.log"));
        // Ready once it answers an OPTIONS.
        ASSERT_TRUE(wait_for([&] { return read_all(rundir + "/kamailio.log").find("INFO") != std::string::npos || !kam.running(); }, 10000));
        ASSERT_TRUE(kam.running()) << read_all(rundir + "/kamailio.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    sip::AccConfig account(const std::string &password, unsigned expires = 300)
    {
        sip::AccConfig cfg;
        std::string host = std::string(kAddr) + ":" + std::to_string(port);
        cfg.id = "sip:alice@" + host;
        cfg.reg_uri = "sip:" + host;
        sip::Credential c;
        c.username = "alice";
        c.data = password;
        cfg.cred_info.push_back(c);
        cfg.reg_timeout = expires;
        return cfg;
    }

    void TearDown() override
    {
        stop_stack();
        kam.stop();
    }
};

}  // namespace

TEST_F(Registrar, ChallengeInAnyRealmIsAnsweredAndReported)
{
    static const char *realms[] = {"zorvik.test", "other-realm.example"};
    for (const char *realm : realms) {
        start_registrar(realm);
        ASSERT_EQ(sip::kOk, start_stack());
        events->clear();
        sip::Hooks h;
        h.on_msg_tx = [](const char *m, size_t n) {
            std::lock_guard<std::mutex> lk(events->mu);
            events->tx.emplace_back(m, n);
        };
        sip::set_hooks(h);
        int acc = -1;
        ASSERT_EQ(sip::kOk, sip::acc_add(account("s3cret-pw"), true, &acc));
        EXPECT_EQ(acc, sip::acc_get_default());
        ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= 1; })) << realm;
        sip::AccInfo info;
        ASSERT_EQ(sip::kOk, sip::acc_get_info(acc, &info));
        EXPECT_EQ(200, info.status);
        EXPECT_GT(info.expires, 200);
        {
            std::lock_guard<std::mutex> lk(events->mu);
            // The first REGISTER goes plain, a later one carries the Digest
            // answer (a slow registrar may see the plain one retransmitted first).
            ASSERT_GE(events->tx.size(), 2u);
            EXPECT_EQ(0u, events->tx[0].rfind("REGISTER sip:" + std::string(kAddr), 0));
            EXPECT_NE(std::string::npos, events->tx[0].find("From: <sip:alice@"));
            EXPECT_EQ(std::string::npos, events->tx[0].find("Authorization:"));
            auto answered = std::find_if(events->tx.begin(), events->tx.end(), [](const std::string &t) {
                return t.find("Authorization: Digest") != std::string::npos;
            });
            ASSERT_NE(events->tx.end(), answered);
            EXPECT_NE(std::string::npos, answered->find(std::string("realm=\"") + realm));
            // Only the 401 and the 200 were reported to the engine: one report.
            EXPECT_EQ(1u, events->reg.size());
        }
        // The Digest response never reaches the log.
        EXPECT_TRUE(events->log_contains("response=\"***\""));
        {
            std::lock_guard<std::mutex> lk(events->mu);
            for (auto &l : events->log)
                EXPECT_EQ(std::string::npos, l.find("s3cret-pw"));
        }

        // Removing the account un-REGISTERs it and the local account is default again.
        events->tx.clear();
        ASSERT_EQ(sip::kOk, sip::acc_del(acc));
        EXPECT_EQ(0, sip::acc_get_default());
        EXPECT_FALSE(sip::acc_is_valid(acc));
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> lk(events->mu);
            for (auto &t : events->tx)
                if (t.find("Expires: 0") != std::string::npos && t.find("Authorization") != std::string::npos)
                    return true;
            return false;
        }));
        sip::set_hooks(sip::Hooks());
        stop_stack();
        kam.stop();
    }
}

TEST_F(Registrar, WrongPasswordIsReportedAs401AfterOneRetry)
{
    start_registrar("zorvik.test");
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    int acc = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(account("wrong"), true, &acc));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 401) >= 1; }));
    // No loop of retries: one more challenge answered, then the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(1, events->count_reg(acc, 401));
    EXPECT_EQ(0, events->count_reg(acc, 200));
    // A renewal on demand tries again and fails the same way.
    ASSERT_EQ(sip::kOk, sip::acc_set_registration(acc, true));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 401) >= 2; }));
}

TEST_F(Registrar, ShortExpiryIsRenewedBeforeItRunsOut)
{
    // The registrar grants 8 s; renewal 5 s before expiry means every ~3 s.
    start_registrar("zorvik.test", 8);
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    int acc = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(account("s3cret-pw"), true, &acc));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= 1; }));
    sip::AccInfo info;
    ASSERT_EQ(sip::kOk, sip::acc_get_info(acc, &info));
    EXPECT_LE(info.expires, 8);
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= 3; }, 40000));
    EXPECT_EQ(0, events->count_reg(acc, 408));
}

TEST_F(Registrar, SilentServerIsReportedAs408)
{
    // A bound socket that never answers: no ICMP, just silence.
    int silent_port = free_udp_port(kAddr);
    port = silent_port;
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    int acc = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(account("s3cret-pw"), true, &acc));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 408) >= 1; }, 60000));
    sip::AccInfo info;
    ASSERT_EQ(sip::kOk, sip::acc_get_info(acc, &info));
    EXPECT_EQ(408, info.status);
    EXPECT_EQ(-1, info.expires);
}

namespace {
// The registrations Kamailio accepted from alice, with the Expires they asked for.
std::vector<std::string> saved_expires(const std::string &log)
{
    std::vector<std::string> out;
    const std::string key = "saved alice expires=";
    for (size_t p = log.find(key); p != std::string::npos; p = log.find(key, p + 1)) {
        size_t start = p + key.size();
        out.push_back(log.substr(start, log.find(' ', start) - start));
    }
    return out;
}
}  // namespace

TEST_F(Registrar, ExpiredNoncesAndARestartedRegistrarAreAnsweredAgain)
{
    // 8 s granted (renewal every ~3 s) and nonces that expire after 4 s: most
    // renewals meet a plain 401 with a fresh nonce, as Kamailio's stock
    // settings answer them.
    start_registrar("zorvik.test", 8, 4);
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    int acc = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(account("s3cret-pw"), true, &acc));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= 5; }, 40000));
    {
        std::lock_guard<std::mutex> lk(events->mu);
        for (auto &r : events->reg)
            EXPECT_EQ(200, r.second) << "a renewal was refused";
    }

    // The registrar restarts between two renewals and knows none of its old
    // nonces: the next renewal answers its challenge.
    kam.stop();
    int before = events->count_reg(acc, 200);
    run_registrar();
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= before + 2; }, 20000));
    {
        std::lock_guard<std::mutex> lk(events->mu);
        for (auto &r : events->reg)
            EXPECT_EQ(200, r.second) << "a renewal after the restart was refused";
    }

    // Removing the account un-REGISTERs it, the challenge answered too.
    ASSERT_EQ(sip::kOk, sip::acc_del(acc));
    ASSERT_TRUE(wait_for([&] {
        auto saved = saved_expires(read_all(rundir + "/kamailio.log"));
        return !saved.empty() && saved.back() == "0";
    }, 10000)) << read_all(rundir + "/kamailio.log");
}

TEST_F(Registrar, UnRegisterAtShutdownIsAnsweredAndAwaited)
{
    start_registrar("zorvik.test", 3600, 2);
    ASSERT_EQ(sip::kOk, start_stack());
    events->clear();
    int acc = -1;
    ASSERT_EQ(sip::kOk, sip::acc_add(account("s3cret-pw"), true, &acc));
    ASSERT_TRUE(wait_for([&] { return events->count_reg(acc, 200) >= 1; }));
    // Let the nonce expire so that the un-REGISTER is challenged afresh.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    stop_stack();
    auto saved = saved_expires(read_all(rundir + "/kamailio.log"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ("0", saved.back()) << read_all(rundir + "/kamailio.log");
}
