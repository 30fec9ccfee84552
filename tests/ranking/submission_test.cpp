#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ranking/entry_request.h"
#include "ranking/submission.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk {
namespace {

constexpr const char* kPrefix = "http://rank.test:8080/game/mode";
constexpr const char* kPage = "http://rank.test/game/index.htm";

// One ordered log shared by the fake view and the fake client, so that the
// order of message boxes and requests can be checked.
struct EventLog {
  std::vector<std::string> events;
};

class FakeView : public SubmissionView {
 public:
  explicit FakeView(EventLog& log) : log_(log) {}

  void SetCaption(Control c, const std::string& text) override { captions[c] = text; }
  void SetEnabled(Control c, bool enabled) override { enabled_[c] = enabled; }
  void SetEditText(Control c, const std::string& text) override { edits[c] = text; }
  std::string EditText(Control c) const override {
    const auto it = edits.find(c);
    return it == edits.end() ? std::string() : it->second;
  }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log_.events.push_back("message:" + text);
  }
  void OpenInBrowser(const std::string& address) override { opened.push_back(address); }
  void Close() override { ++closes; }

  void Reset() {
    captions.clear();
    edits.clear();
    messages.clear();
    opened.clear();
    closes = 0;
    enabled_.clear();
  }

  bool Enabled(Control c) const {
    const auto it = enabled_.find(c);
    return it == enabled_.end() || it->second;  // controls start enabled
  }
  std::string Caption(Control c) const {
    const auto it = captions.find(c);
    return it == captions.end() ? std::string("<design>") : it->second;
  }

  std::map<Control, std::string> captions;
  std::map<Control, std::string> edits;
  std::vector<std::string> messages;
  std::vector<std::string> opened;
  int closes = 0;

 private:
  EventLog& log_;
  std::map<Control, bool> enabled_;
};

class FakeHttp : public HttpClient {
 public:
  explicit FakeHttp(EventLog& log) : log_(log) {}

  HttpReply Get(const std::string& address) override {
    requests.push_back(address);
    log_.events.push_back("request:" + address);
    if (replies.empty()) return {HttpReply::Outcome::kStatus, 200, {}};
    HttpReply reply = replies.front();
    replies.pop_front();
    return reply;
  }

  std::deque<HttpReply> replies;
  std::vector<std::string> requests;

 private:
  EventLog& log_;
};

HttpReply Status(int code) { return {HttpReply::Outcome::kStatus, code, {}}; }
HttpReply Unreadable() { return {HttpReply::Outcome::kUnreadableStatus, 0, {}}; }
HttpReply Failure() { return {HttpReply::Outcome::kError, 0, "connection refused"}; }

// Records with the given modes sendable: their check value matches their score.
Records RecordsSendable(std::initializer_list<int> sendable_modes) {
  Records r;
  const std::int32_t scores[kModeCount] = {12345, 23456, 34567, 45678};
  for (int m = 0; m < kModeCount; ++m) {
    r.SubmitScores[m] = scores[m];
    r.PassValues[m] = PassCode(scores[m], m) + 1;  // a check value that does not match
  }
  for (const int m : sendable_modes) r.PassValues[m] = PassCode(scores[m], m);
  r.PlayerName = Sjis("たろう");
  return r;
}

class SubmissionFixture : public testing::Test {
 protected:
  void Open(Records records) {
    log_.events.clear();
    view_.Reset();
    http_.requests.clear();
    http_.replies.clear();
    records_ = records;
    presenter_ = std::make_unique<SubmissionPresenter>(records_, view_, http_, SubmissionSettings{kPrefix, kPage});
    presenter_->FormCreate();
  }
  void Type(const std::string& name, const std::string& comment) {
    view_.edits[Control::kEdit1] = name;
    view_.edits[Control::kEdit2] = comment;
  }

  EventLog log_;
  FakeView view_{log_};
  FakeHttp http_{log_};
  Records records_;
  std::unique_ptr<SubmissionPresenter> presenter_;
};

TEST_F(SubmissionFixture, NothingSendableRefusesAndDisablesSend) {
  Open(RecordsSendable({}));
  for (int m = 0; m < kModeCount; ++m) EXPECT_EQ(view_.Caption(StateLabel(m)), Sjis("送信不可")) << m;
  EXPECT_EQ(view_.Caption(Control::kLabel1),
            Sjis("このデータを送信する事はできません。\r送信済データか送信不可なデータです。"));
  EXPECT_FALSE(view_.Enabled(Control::kButton1));
  EXPECT_TRUE(view_.Enabled(Control::kButton2));
  EXPECT_TRUE(view_.Enabled(Control::kButton3));
  EXPECT_EQ(view_.Caption(Control::kHi1), "12345");
  EXPECT_EQ(view_.Caption(Control::kHi4), "45678");
  EXPECT_EQ(view_.edits[Control::kEdit1], Sjis("たろう"));
  EXPECT_EQ(view_.edits[Control::kEdit2], "");
}

TEST_F(SubmissionFixture, SendableModesKeepTheirDesignCaption) {
  Open(RecordsSendable({1, 3}));
  EXPECT_EQ(view_.Caption(Control::kMes1), Sjis("送信不可"));
  EXPECT_EQ(view_.Caption(Control::kMes2), "<design>");  // "送信可" stays
  EXPECT_EQ(view_.Caption(Control::kMes3), Sjis("送信不可"));
  EXPECT_EQ(view_.Caption(Control::kMes4), "<design>");
  EXPECT_EQ(view_.Caption(Control::kLabel1), "<design>");
  EXPECT_TRUE(view_.Enabled(Control::kButton1));
}

TEST_F(SubmissionFixture, AlreadySentModeIsNotSendableUnlessItsCheckValueIsZero) {
  Records r = RecordsSendable({});
  r.PassValues[0] = 0;  // sent before
  // A score whose check value is itself 0 still passes after being sent.
  std::int32_t zero_score = 0;
  while (PassCode(zero_score, 1) != 0) ++zero_score;
  r.SubmitScores[1] = zero_score;
  r.PassValues[1] = 0;
  Open(r);
  EXPECT_FALSE(presenter_->sendable(0));
  EXPECT_EQ(view_.Caption(Control::kMes1), Sjis("送信不可"));
  EXPECT_TRUE(presenter_->sendable(1));
}

struct ValidationCase {
  const char* name;
  const char* comment;
  const char* message;  // empty when the send goes ahead
};

TEST_F(SubmissionFixture, ValidationOfNameAndComment) {
  const ValidationCase cases[] = {
      {"", "", "コメントが記入されてません。"},  // only the comment message when both are empty
      {"", "hi", "名前が記入されてません。"},
      {"abc", "", "コメントが記入されてません。"},
      {" ", "  ", ""},  // spaces are not empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("|") + c.comment);
    Open(RecordsSendable({0}));
    Type(Sjis(c.name), Sjis(c.comment));
    presenter_->Button1Click();
    if (*c.message) {
      ASSERT_EQ(view_.messages.size(), 1u);
      EXPECT_EQ(view_.messages[0], Sjis(c.message));
      EXPECT_TRUE(http_.requests.empty());
      EXPECT_EQ(presenter_->phase(), SubmissionPresenter::Phase::kIdle);
      EXPECT_TRUE(view_.Enabled(Control::kButton1));
    } else {
      EXPECT_EQ(http_.requests.size(), 1u);
    }
  }
}

TEST_F(SubmissionFixture, SendsSendableModesInOrderWithEachConfirmationBeforeTheNextRequest) {
  Open(RecordsSendable({0, 2}));
  Type("abc", "hi");
  presenter_->Button1Click();

  const std::string first = std::string(kPrefix) + "1/ranking.cgi?command=entry&name=abc&score=12345&pass_s=" +
                            std::to_string(PassCode(12345, 0)) + "&comment=hi[*]";
  const std::string third = std::string(kPrefix) + "3/ranking.cgi?command=entry&name=abc&score=34567&pass_s=" +
                            std::to_string(PassCode(34567, 2)) + "&comment=hi[*]";
  const auto confirmation = [](const char* mode_name) {
    return "message:" + Sjis(mode_name) + Sjis(" 送信成功です！\rハイスコア申請ありがとうございました。\r"
                                                "ランキングの確認は\r") +
           kPage + "\r" + Sjis("にアクセスして下さい。");
  };
  const std::vector<std::string> expected = {"request:" + first, confirmation("初級"), "request:" + third,
                                             confirmation("上級")};
  EXPECT_EQ(log_.events, expected);

  EXPECT_EQ(records_.PassValues[0], 0);
  EXPECT_EQ(records_.PassValues[2], 0);
  EXPECT_NE(records_.PassValues[1], 0);
  EXPECT_EQ(records_.PlayerName, "abc");
  EXPECT_EQ(view_.Caption(Control::kMes1), Sjis("送信成功！！"));
  EXPECT_EQ(view_.Caption(Control::kMes3), Sjis("送信成功！！"));
  EXPECT_EQ(view_.Caption(Control::kMes2), Sjis("送信不可"));
  EXPECT_EQ(presenter_->phase(), SubmissionPresenter::Phase::kSent);
  EXPECT_FALSE(view_.Enabled(Control::kButton1));
  EXPECT_TRUE(view_.Enabled(Control::kButton2));
  EXPECT_TRUE(view_.Enabled(Control::kButton3));

  presenter_->Button1Click();  // cannot send twice from one opening
  EXPECT_EQ(http_.requests.size(), 2u);
}

TEST_F(SubmissionFixture, RepliesThatAreNotSuccessChangeNothingAndTheSequenceGoesOn) {
  for (const HttpReply& reply : {Status(404), Status(500), Status(299), Status(303), Unreadable()}) {
    SCOPED_TRACE(reply.status);
    Open(RecordsSendable({0, 1}));
    const Records before = records_;
    Type(Sjis("あ"), "x");
    http_.replies = {reply, reply};
    presenter_->Button1Click();
    EXPECT_EQ(http_.requests.size(), 2u);  // the sequence goes on with the next mode
    EXPECT_EQ(view_.Caption(Control::kMes1), Sjis("送信中！！"));
    EXPECT_EQ(view_.Caption(Control::kMes2), Sjis("送信中！！"));
    EXPECT_EQ(records_.PassValues[0], before.PassValues[0]);
    EXPECT_EQ(records_.PassValues[1], before.PassValues[1]);
    EXPECT_EQ(records_.PlayerName, before.PlayerName);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(presenter_->phase(), SubmissionPresenter::Phase::kSent);
    EXPECT_TRUE(view_.Enabled(Control::kButton2));
  }
}

TEST_F(SubmissionFixture, AnErrorEndsTheSequenceWithOneFailureBox) {
  Records r = RecordsSendable({0, 1, 3});
  Open(r);
  Type("abc", "hi");
  http_.replies = {Status(200), Failure()};
  presenter_->Button1Click();

  EXPECT_EQ(http_.requests.size(), 2u);  // mode 3 is not contacted
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[1], Sjis("送信できません。\rインターネット接続を確認して下さい。"));
  EXPECT_EQ(records_.PassValues[0], 0);  // what was sent before stays sent
  EXPECT_EQ(records_.PassValues[1], r.PassValues[1]);
  EXPECT_EQ(records_.PlayerName, "abc");
  EXPECT_EQ(view_.Caption(Control::kMes1), Sjis("送信成功！！"));
  EXPECT_EQ(view_.Caption(Control::kMes2), Sjis("送信中！！"));
  EXPECT_EQ(view_.Caption(Control::kMes4), "<design>");
  EXPECT_EQ(presenter_->phase(), SubmissionPresenter::Phase::kFailed);
  for (const Control b : {Control::kButton1, Control::kButton2, Control::kButton3}) EXPECT_FALSE(view_.Enabled(b));
}

TEST_F(SubmissionFixture, RankingPageAndCloseButtons) {
  Open(RecordsSendable({0}));
  presenter_->Button3Click();
  presenter_->Button3Click();
  EXPECT_EQ(view_.opened, (std::vector<std::string>{kPage, kPage}));
  EXPECT_TRUE(http_.requests.empty());
  EXPECT_EQ(presenter_->phase(), SubmissionPresenter::Phase::kIdle);
  EXPECT_EQ(view_.closes, 0);
  presenter_->Button2Click();
  EXPECT_EQ(view_.closes, 1);
}

TEST_F(SubmissionFixture, ALongerSavedNameIsSentWholeAndAnOverlongCommentIsCut) {
  Records records = RecordsSendable({0});
  records.PlayerName = Sjis("ああああああああああああああああ");  // 16 characters, saved earlier
  Open(records);
  Type(records.PlayerName, std::string(45, 'c'));
  presenter_->Button1Click();
  ASSERT_EQ(http_.requests.size(), 1u);
  std::string sixteen_a;
  for (int i = 0; i < 16; ++i) sixteen_a += "%82%A0";
  EXPECT_NE(http_.requests[0].find("name=" + sixteen_a + "&"), std::string::npos);
  EXPECT_NE(http_.requests[0].find("comment=" + std::string(40, 'c') + "[*]"), std::string::npos);
}

TEST(EntryRequest, ExampleTarget) {
  EXPECT_EQ(BuildEntryAddress("http://h/p/mode", 0, "abc", 12345, 4321, "hi"),
            "http://h/p/mode1/ranking.cgi?command=entry&name=abc&score=12345&pass_s=4321&comment=hi[*]");
  EXPECT_EQ(BuildEntryAddress("http://h/m", 3, "a", -5, -17, "b"),
            "http://h/m4/ranking.cgi?command=entry&name=a&score=-5&pass_s=-17&comment=b[*]");
}

TEST(EntryRequest, FormEncoding) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {Sjis("あ"), "%82%A0"},
      {"a&b", "a%26b"},
      {"k=v", "k%3Dv"},
      {"a b", "a+b"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"~+%/[*]", "%7E%2B%25%2F%5B*%5D"},
      {Sjis("ｻ"), "%BB"},
      {std::string("\x00\x7F", 2), "%00%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormEncode(c.in), c.out) << c.in;
}

TEST(EntryRequest, SuccessRule) {
  EXPECT_TRUE(IsSuccessReply(Status(200)));
  EXPECT_TRUE(IsSuccessReply(Status(298)));
  EXPECT_FALSE(IsSuccessReply(Status(299)));
  EXPECT_FALSE(IsSuccessReply(Status(404)));
  EXPECT_FALSE(IsSuccessReply(Unreadable()));
  EXPECT_FALSE(IsSuccessReply(Failure()));
}

}  // namespace
}  // namespace hk
