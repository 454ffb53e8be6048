// The batch's operator: every line of a message on standard error names its client.
#include <gtest/gtest.h>

#include "core/cp850.h"
#include "core/operator.h"

namespace tarvo {
namespace {

TEST(BatchOperator, EveryLineOfAMessageCarriesThePrefix) {
    struct Case {
        const char* name;
        std::string prefix;
        bool error;
        std::string text;  // code page 850
        std::string written;
    };
    const Case cases[] = {
        {"one line", "CPF 11144477735", false, "3 DARF(s), 2 a pagar", "CPF 11144477735: 3 DARF(s), 2 a pagar\n"},
        {"an error of three lines", "CPF 11144477735", true, cp("Essa quota não existe !!\nsegunda\nterceira"),
         "CPF 11144477735: ERRO: Essa quota não existe !!\nCPF 11144477735: segunda\nCPF 11144477735: terceira\n"},
        {"a line end at the end", "CPF 52998224725", false, "fim\n", "CPF 52998224725: fim\n"},
        {"CR LF between lines", "CPF 52998224725", false, "um\r\ndois", "CPF 52998224725: um\nCPF 52998224725: dois\n"},
        {"no client", "", true, "um\ndois", "ERRO: um\ndois\n"},
    };
    for (const Case& c : cases) {
        BatchOperator op;
        op.begin(c.prefix);
        testing::internal::CaptureStderr();
        if (c.error) op.error(c.text);
        else op.message(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.name;
    }
    // A question's safe answer follows its last line.
    BatchOperator op;
    op.begin("CPF 11144477735");
    testing::internal::CaptureStderr();
    EXPECT_EQ(op.ask_yes_no("Continua?\nSim ou Nao", 'N'), 'N');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CPF 11144477735: Continua?\nCPF 11144477735: Sim ou Nao -> N\n");
}

}  // namespace
}  // namespace tarvo
