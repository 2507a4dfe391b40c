#pragma once

// A fixture with the loopback test server: started once per test suite, reset before each test,
// and trusted through its test certificate authority.

#include "online/postform.h"
#include "testserver.h"

#include <gtest/gtest.h>

#include <memory>

class ServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<TestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        server->Reset();
        SetCaFileForTesting(server->CaFile());
    }
    void TearDown() override { SetCaFileForTesting(QString()); }

    static void Answer(int status, const QByteArray& body,
                       TestServer::Scheme scheme = TestServer::Scheme::Any)
    {
        TestServer::Answer answer;
        answer.status = status;
        answer.body = body;
        server->SetAnswer(answer, scheme);
    }

    static inline std::unique_ptr<TestServer> server;
};
