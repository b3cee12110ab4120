#include "relay/discovery/pac_natives.h"

#include "relay/discovery/pac_engine.h"
#include "relay/discovery/pac_helpers.h"
#include "relay/discovery/pac_time.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>

#include <string>
#include <vector>

namespace {

const PacServices &Services(JSContext *cx) {
    return *static_cast<const PacServices *>(JS_GetContextPrivate(cx));
}

// Argument `i` converted to a string; false with an exception pending when the
// conversion throws.
bool ArgText(JSContext *cx, const JS::CallArgs &args, unsigned i, std::string &text) {
    JS::RootedString str(cx, JS::ToString(cx, args[i]));
    if (!str)
        return false;
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, str);
    if (!chars)
        return false;
    text = chars.get();
    return true;
}

bool SetString(JSContext *cx, const JS::CallArgs &args, const std::string &text) {
    JSString *str = JS_NewStringCopyN(cx, text.data(), text.size());
    if (!str)
        return false;
    args.rval().setString(str);
    return true;
}

// Reads the first N arguments as strings; when fewer were given the helper answers
// `missing` without looking further.
template <unsigned N> bool TextArgs(JSContext *cx, const JS::CallArgs &args, std::string (&texts)[N]) {
    for (unsigned i = 0; i < N; ++i) {
        if (!ArgText(cx, args, i, texts[i]))
            return false;
    }
    return true;
}

template <bool (*Test)(std::string_view)> bool OneTextTest(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[1];
    if (args.length() < 1) {
        args.rval().setBoolean(false);
        return true;
    }
    if (!TextArgs(cx, args, texts))
        return false;
    args.rval().setBoolean(Test(texts[0]));
    return true;
}

template <bool (*Test)(std::string_view, std::string_view)>
bool TwoTextTest(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[2];
    if (args.length() < 2) {
        args.rval().setBoolean(false);
        return true;
    }
    if (!TextArgs(cx, args, texts))
        return false;
    args.rval().setBoolean(Test(texts[0], texts[1]));
    return true;
}

bool DnsDomainLevelsNative(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[1];
    if (args.length() < 1) {
        args.rval().setInt32(0);
        return true;
    }
    if (!TextArgs(cx, args, texts))
        return false;
    args.rval().setInt32(DnsDomainLevels(texts[0]));
    return true;
}

bool IsResolvableNative(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[1];
    if (args.length() < 1) {
        args.rval().setBoolean(false);
        return true;
    }
    if (!TextArgs(cx, args, texts))
        return false;
    args.rval().setBoolean(IsResolvable(Services(cx).resolver, texts[0]));
    return true;
}

bool IsInNetNative(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[3];
    if (args.length() < 3) {
        args.rval().setBoolean(false);
        return true;
    }
    if (!TextArgs(cx, args, texts))
        return false;
    args.rval().setBoolean(IsInNet(Services(cx).resolver, texts[0], texts[1], texts[2]));
    return true;
}

bool DnsResolveNative(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[1];
    if (args.length() < 1)
        return SetString(cx, args, "0.0.0.0");
    if (!TextArgs(cx, args, texts))
        return false;
    return SetString(cx, args, DnsResolve(Services(cx).resolver, texts[0]));
}

bool MyIpAddressNative(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return SetString(cx, args, MyIpAddress(Services(cx).resolver));
}

// Every argument with its string form, its type and, for non-strings, its integer value.
bool TimeArgs(JSContext *cx, const JS::CallArgs &args, std::vector<PacArg> &out) {
    for (unsigned i = 0; i < args.length(); ++i) {
        PacArg arg;
        arg.isString = args[i].isString();
        if (!ArgText(cx, args, i, arg.text))
            return false;
        if (!arg.isString && !JS::ToInt32(cx, args[i], &arg.number))
            return false;
        out.push_back(std::move(arg));
    }
    return true;
}

template <bool (*Range)(const PacClock &, const std::vector<PacArg> &)>
bool TimeTest(JSContext *cx, unsigned argc, JS::Value *vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::vector<PacArg> values;
    if (!TimeArgs(cx, args, values))
        return false;
    args.rval().setBoolean(Range(Services(cx).clock, values));
    return true;
}

const JSFunctionSpec kPacHelpers[] = {
    JS_FN("isPlainHostName", OneTextTest<IsPlainHostName>, 1, 0),
    JS_FN("dnsDomainIs", TwoTextTest<DnsDomainIs>, 2, 0),
    JS_FN("localHostOrDomainIs", TwoTextTest<LocalHostOrDomainIs>, 2, 0),
    JS_FN("isResolvable", IsResolvableNative, 1, 0),
    JS_FN("isInNet", IsInNetNative, 3, 0),
    JS_FN("dnsResolve", DnsResolveNative, 1, 0),
    JS_FN("myIpAddress", MyIpAddressNative, 0, 0),
    JS_FN("dnsDomainLevels", DnsDomainLevelsNative, 1, 0),
    JS_FN("shExpMatch", TwoTextTest<ShExpMatch>, 2, 0),
    JS_FN("weekdayRange", TimeTest<WeekdayRange>, 1, 0),
    JS_FN("dateRange", TimeTest<DateRange>, 1, 0),
    JS_FN("timeRange", TimeTest<TimeRange>, 1, 0),
    JS_FS_END,
};

} // namespace

bool DefinePacHelpers(JSContext *cx, JS::HandleObject global) {
    return JS_DefineFunctions(cx, global, kPacHelpers);
}
