// Where the application looks for its privileged tool: the libexec folder of its own prefix
// once installed, beside the executable in the build tree.
#include "Removal/DuplicatesRootRemover.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolPlaces {
    const char* name;
    bool installed; // under <prefix>/libexec/sorvanta
    bool beside;    // beside the executable
    bool expectInstalled;
};

class ToolPathTest : public ::testing::TestWithParam<ToolPlaces> {};

TEST_P(ToolPathTest, FindsTheToolWhereItLies) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + QStringLiteral("/bin");
    const QString installed =
        QDir::cleanPath(bin + QStringLiteral("/" SORVANTA_TOOL_FROM_BINDIR "/Tarvique"));
    const QString beside = bin + QStringLiteral("/Tarvique");
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const auto& [wanted, path] :
         {std::pair{GetParam().installed, installed}, std::pair{GetParam().beside, beside}}) {
        if (!wanted)
            continue;
        ASSERT_TRUE(TestSupport::writeFile(QFile::encodeName(path), "#!/bin/sh\n"));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    EXPECT_EQ(DuplicatesRootRemover::toolPathForApplicationFolder(bin),
              GetParam().expectInstalled ? installed : beside);
    // The path pkexec is given is clean: the polkit action names it exactly.
    EXPECT_FALSE(DuplicatesRootRemover::toolPathForApplicationFolder(bin).contains(".."));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ToolPathTest,
                         ::testing::Values(ToolPlaces{"installed", true, false, true},
                                           ToolPlaces{"buildTree", false, true, false},
                                           ToolPlaces{"both", true, true, true},
                                           ToolPlaces{"neither", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any program of the user could start the tool without a password for as long as polkit
// kept one: every start asks.
TEST(ToolPolicy, EveryStartOfTheToolAsksForTheAdministratorPassword) {
    QFile policy(QCoreApplication::applicationDirPath() +
                 "/../tools/Tarvique/com.velquor.sorvanta.tarvique.policy");
    ASSERT_TRUE(policy.open(QIODevice::ReadOnly)) << policy.fileName().toStdString();
    const QString text = QString::fromUtf8(policy.readAll());
    const QRegularExpression rule("<(allow_any|allow_inactive|allow_active)>([^<]*)<");
    int rules = 0;
    for (auto it = rule.globalMatch(text); it.hasNext(); ++rules) {
        const auto match = it.next();
        EXPECT_EQ(match.captured(2), "auth_admin") << match.captured(1).toStdString();
    }
    EXPECT_EQ(rules, 3);
}

} // namespace
