// The udev rule the package installs to give the user at the seat the USB-serial adapters: its syntax
// (udev 252 has no `udevadm verify`), and that it tags exactly the adapters the diagnosis advice names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "serial/diagnosis_findings.h"

namespace {

struct Assignment {
    std::string key;  // with its attribute, e.g. ATTRS{idVendor}
    std::string op;
    std::string value;
};

// One rule line as udev reads it: comma-separated KEY OP "VALUE" pairs. Nothing for a malformed line.
std::optional<std::vector<Assignment>> parseRule(const std::string& line) {
    static const std::regex pair(R"re(\s*([A-Z]+(\{[A-Za-z0-9_]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<Assignment> assignments;
    auto at = line.cbegin();
    std::smatch match;
    while (at != line.cend()) {
        if (!std::regex_search(at, line.cend(), match, pair, std::regex_constants::match_continuous)) return std::nullopt;
        assignments.push_back({match[1], match[3], match[4]});
        at = match[0].second;
    }
    return assignments;
}

struct RuleFile {
    std::vector<std::vector<Assignment>> rules;
    std::vector<std::string> malformed;
};

RuleFile readRuleFile(const std::string& path) {
    RuleFile file;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (auto rule = parseRule(line)) file.rules.push_back(*rule);
        else file.malformed.push_back(line);
    }
    return file;
}

const std::string kRulePath = std::string(BROVANE_SOURCE_DIR) + "/assets/" + kAccessRuleName;

}  // namespace

TEST(AccessRule, ParsesLikeUdevRules) {
    EXPECT_TRUE(parseRule(R"(ATTRS{idVendor}=="1a86", TAG+="uaccess")"));
    EXPECT_FALSE(parseRule(R"(ATTRS{idVendor}=="1a86" TAG+="uaccess")")) << "a missing comma";
    EXPECT_FALSE(parseRule(R"(ATTRS{idVendor}=="1a86, TAG+="uaccess")")) << "an unclosed quote";
    EXPECT_FALSE(parseRule(R"(ATTRS{idVendor}=>"1a86")")) << "an unknown operator";

    const RuleFile file = readRuleFile(kRulePath);
    ASSERT_FALSE(file.rules.empty()) << kRulePath;
    EXPECT_TRUE(file.malformed.empty()) << file.malformed.front();

    const std::set<std::string> matchKeys = {"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "KERNEL", "ATTRS{idVendor}", "ATTRS{idProduct}"};
    std::set<std::string> gotos, labels;
    for (const std::vector<Assignment>& rule : file.rules) {
        for (const Assignment& a : rule) {
            SCOPED_TRACE(a.key + a.op + a.value);
            if (matchKeys.count(a.key)) {
                EXPECT_TRUE(a.op == "==" || a.op == "!=");
            } else if (a.key == "TAG") {
                EXPECT_TRUE(a.op == "+=" && a.value == "uaccess");
            } else if (a.key == "GOTO") {
                gotos.insert(a.value);
            } else if (a.key == "LABEL") {
                labels.insert(a.value);
            } else {
                ADD_FAILURE() << "a key this rule has no use for";
            }
            if (a.key.rfind("ATTRS{", 0) == 0) {
                EXPECT_TRUE(std::regex_match(a.value, std::regex("[0-9a-f]{4}")));
            }
        }
    }
    EXPECT_EQ(gotos, labels) << "every jump lands on a label";
    // The seat's access list is made from the tag in 73-seat-late.rules: the tag must come before it.
    EXPECT_LT(std::stoi(kAccessRuleName), 73);
}

TEST(AccessRule, TagsTheAdaptersCncControllersUse) {
    std::set<std::string> tagged;  // "vendor:product", or "vendor:*" on the ACM driver
    for (const std::vector<Assignment>& rule : readRuleFile(kRulePath).rules) {
        std::map<std::string, std::string> matches;
        bool tags = false;
        for (const Assignment& a : rule) {
            if (a.op == "==") matches[a.key] = a.value;
            tags = tags || (a.key == "TAG" && a.value == "uaccess");
        }
        if (!tags) continue;
        ASSERT_TRUE(matches.count("ATTRS{idVendor}")) << "a tag without a vendor would open every serial device";
        const std::string product = matches.count("ATTRS{idProduct}") ? matches["ATTRS{idProduct}"] : "*";
        if (product == "*") {
            EXPECT_EQ(matches["KERNEL"], "ttyACM[0-9]*");
        }
        tagged.insert(matches["ATTRS{idVendor}"] + ":" + product);
    }
    const std::set<std::string> expected = {
        "1a86:7523", "1a86:5523",                                // CH340, CH341
        "0403:6001", "0403:6010", "0403:6014", "0403:6015",      // FTDI
        "10c4:ea60", "10c4:ea70",                                // CP210x
        "067b:2303",                                             // PL2303
        "2341:*",    "2a03:*",                                   // Arduino boards
    };
    EXPECT_EQ(tagged, expected);
}
