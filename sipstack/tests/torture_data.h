// The RFC 4475 torture messages as test data.
//
// Written with "\n" line ends (sent as CRLF) and a few placeholders that the
// test expands before sending:
//   $VIA          host:port of the sending test socket (so that every answer
//                 comes back to it on loopback)
//   $NUL $BEL $DEL  the control octets 0x00, 0x07, 0x7F
//   $REP<n>(text) `text` repeated n times (text holds no ')')
//   $SDP          a small SDP body
//   $CLEN         the length of the body after the blank line
// Host names of the originals stay as they are: the stack answers at the
// source address and never resolves them.
#pragma once

namespace torture {

enum class Expect {
    Answer,     // a valid request: the first answer carries `code`
    Reject,     // invalid: dropped, or answered with 4xx-6xx (`code` if not 0); no call made
    Either,     // the RFC leaves the choice open; the stack must only survive it
    Response,   // a valid response: the engine's module sees it with `reason`
    Dropped,    // an invalid response: no module sees it
};

struct Case {
    const char *name;
    Expect expect;
    int code;
    const char *reason;   // Response only
    const char *text;
};

// Answers of the test's engine module: OPTIONS 200, other requests 405;
// a new INVITE gets our 100 Trying.
static const Case kCases[] = {
    // ---------------------------------------------------------- valid
    {"wsinv", Expect::Answer, 481, nullptr,  // a To tag: a dialog we do not know
     R"(INVITE sip:vivekg@chair-dnrc.example.com;unknownparam SIP/2.0
TO :
 sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n
from   : "J Rosenberg \\\""       <sip:jdrosen@example.com>
  ;
  tag = 98asjd8
MaX-fOrWaRdS: 0068
Call-ID: wsinv.ndaksdj@192.0.2.1
Content-Length   : $CLEN
cseq: 0009
  INVITE
Via  : SIP  /   2.0
 /UDP
    $VIA;branch=390skdjuw
s :
NewFangledHeader:   newfangled value
 continued newfangled value
UnknownHeaderWithUnusualValue: ;;,,;;,;
Content-Type: application/sdp
Route:
 <sip:services.example.com;lr;unknownwith=value;unknown-no-value>
v:  SIP  / 2.0  / TCP     spindle.example.com   ;
  branch  =   z9hG4bK9ikj8  ,
 SIP  /    2.0   / UDP  192.168.255.111   ; branch=
 z9hG4bK30239
m:"Quoted string \"\"" <sip:jdrosen@example.com> ; newparam =
      newvalue ;
  secondparam ; q = 0.33

$SDP)"},

    {"intmeth", Expect::Answer, 405, nullptr,
     R"(!interesting-Method0123456789_*+`.%indeed'~ sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK-.!%66*_+`'~
To: "BEL:\$BEL NUL:\$NUL DEL:\$DEL" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>
From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%="\xd1\x80\xd0\xb0\xd0\xb1\xd0\xbe\xd1\x82\xd0\xb0\xd1\x8e\xd1\x89\xd0\xb8\xd0\xb9";tag=_token~1'+`*%!-.
Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\/"][?}{
CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~
Max-Forwards: 255
extensionHeader-!.%*+_`'~: \xef\xbb\xbf\xe5\xa4\xa7\xe5\x81\x9c\xe9\x9b\xbb
Content-Length: 0

)"},

    {"esc01", Expect::Answer, 100, nullptr,
     R"(INVITE sip:sips%3Auser%40example.com@example.net SIP/2.0
To: sip:%75se%72@example.com
From: <sip:I%20have%20spaces@example.net>;tag=938
Max-Forwards: 87
i: esc01.239409asdfakjkn23onasd0-3234
CSeq: 234234 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
C: application/sdp
Contact:
  <sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31>
Content-Length: $CLEN

$SDP)"},

    {"escnull", Expect::Answer, 405, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
To: sip:null-%00-null@example.com
From: sip:null-%00-null@example.com;tag=839923423
Max-Forwards: 70
Call-ID: escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd
CSeq: 14398234 REGISTER
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Contact: <sip:%00@host5.example.com>
Contact: <sip:%00%00@host5.example.com>
L:0

)"},

    {"esc02", Expect::Answer, 405, nullptr,
     R"(RE%47IST%45R sip:registrar.example.com SIP/2.0
To: "%Z%45" <sip:resource@example.com>
From: "%Z%45" <sip:resource@example.com>;tag=f232jadfj23
Call-ID: esc02.asdfnqwo34rq23i34jrjasdcnl23nrlknsdf
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK209793
Max-Forwards: 70
Contact: <sip:alias1@host1.example.com>
Contact: <sip:alias%32@host1.example.com>
Contact: <sip:alias%33@host1.example.com>
CSeq: 29344 RE%47IST%45R
L: 0

)"},

    {"lwsdisp", Expect::Answer, 200, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:user@example.com
From: caller<sip:caller@example.com>;tag=323
Max-Forwards: 70
Call-ID: lwsdisp.1234abcd@funky.example.com
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
l: 0

)"},

    {"longreq", Expect::Answer, 100, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
To: "I have a user name of $REP10(extreme) proportion" <sip:user@example.com:6000;unknownparam1=very$REP20(long)value;longparam$REP25(name)=shortvalue;very$REP25(long)ParameterNameWithNoValue>
F: sip:$REP5(amazinglylongcallername)@example.net;tag=12$REP50(982)424;unknownheaderparam$REP20(name)=unknowheader$REP30(value);unknownValuelessparam$REP10(name)
Call-ID: longreq.one$REP20(really)longcallid
CSeq: 3882340 INVITE
Unknown-$REP20(Long)-Name: unknown-$REP20(long)-value; unknown-$REP20(long)-parameter-name = unknown-$REP20(long)-parameter-value
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK$REP100(long)
Via: SIP/2.0/TCP sip33.example.com
Via: SIP/2.0/TCP sip32.example.com
Via: SIP/2.0/TCP sip31.example.com
Via: SIP/2.0/TCP sip30.example.com
Via: SIP/2.0/TCP sip29.example.com
Via: SIP/2.0/TCP sip28.example.com
Via: SIP/2.0/TCP sip27.example.com
Via: SIP/2.0/TCP sip26.example.com
Via: SIP/2.0/TCP sip25.example.com
Via: SIP/2.0/TCP sip24.example.com
Via: SIP/2.0/TCP sip23.example.com
Via: SIP/2.0/TCP sip22.example.com
Via: SIP/2.0/TCP sip21.example.com
Via: SIP/2.0/TCP sip20.example.com
Via: SIP/2.0/TCP sip19.example.com
Via: SIP/2.0/TCP sip18.example.com
Via: SIP/2.0/TCP sip17.example.com
Via: SIP/2.0/TCP sip16.example.com
Via: SIP/2.0/TCP sip15.example.com
Via: SIP/2.0/TCP sip14.example.com
Via: SIP/2.0/TCP sip13.example.com
Via: SIP/2.0/TCP sip12.example.com
Via: SIP/2.0/TCP sip11.example.com
Via: SIP/2.0/TCP sip10.example.com
Via: SIP/2.0/TCP sip9.example.com
Via: SIP/2.0/TCP sip8.example.com
Via: SIP/2.0/TCP sip7.example.com
Via: SIP/2.0/TCP sip6.example.com
Via: SIP/2.0/TCP sip5.example.com
Via: SIP/2.0/TCP sip4.example.com
Via: SIP/2.0/TCP sip3.example.com
Via: SIP/2.0/TCP sip2.example.com
Via: SIP/2.0/TCP sip1.example.com
Via: SIP/2.0/TCP host.example.com;received=192.0.2.5;branch=very$REP50(long)branchvalue
Max-Forwards: 70
Contact: <sip:$REP5(amazinglylongcallername)@host5.example.net>
Content-Type: application/sdp
l: $CLEN

$SDP)"},

    {"dblreq", Expect::Answer, 405, nullptr,  // the INVITE after the first message is ignored
     R"(REGISTER sip:example.com SIP/2.0
To: sip:j.user@example.com
From: sip:j.user@example.com;tag=43251j3j324
Max-Forwards: 8
I: dblreq.0ha0isndaksdj99sdfafnl3lk233412
Contact: sip:j.user@host.example.com
CSeq: 8 REGISTER
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKon23pflkjdgf
Content-Length: 0

INVITE sip:joe@example.com SIP/2.0
t: sip:joe@example.com
From: sip:caller@example.net;tag=141334
Max-Forwards: 8
Call-ID: dblreq.0ha0isnda977644900765@192.0.2.15
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw380234
Content-Type: application/sdp
Content-Length: 150

v=0
o=mhandley 29739 7272939 IN IP4 192.0.2.15
s=-
c=IN IP4 192.0.2.15
t=0 0
m=audio 49217 RTP/AVP 0 12
m =video 3227 RTP/AVP 31
a=rtpmap:31 LPC
)"},

    {"semiuri", Expect::Answer, 200, nullptr,
     R"(OPTIONS sip:user;par=u%40example.net@example.com SIP/2.0
To: sip:j_user@example.com
From: sip:caller@example.org;tag=33242
Max-Forwards: 3
Call-ID: semiuri.0ha0isndaksdj
CSeq: 8 OPTIONS
Accept: application/sdp, application/pkcs7-mime,
        multipart/mixed, multipart/signed,
        message/sip, message/sipfrag
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
l: 0

)"},

    {"transports", Expect::Answer, 200, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:user@example.com
From: <sip:caller@example.com>;tag=323
Max-Forwards: 70
Call-ID:  transports.kijh4akdnaqjkwendsasfdj
Accept: application/sdp
CSeq: 60 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Via: SIP/2.0/SCTP t2.example.com;branch=z9hG4bKklasjdhf
Via: SIP/2.0/TLS t3.example.com;branch=z9hG4bK2980unddj
Via: SIP/2.0/UNKNOWN t4.example.com;branch=z9hG4bKasd0f3en
Via: SIP/2.0/TCP t5.example.com;branch=z9hG4bK0a9idfnee
l: 0

)"},

    {"mpart01", Expect::Answer, 405, nullptr,
     R"(MESSAGE sip:kumiko@example.org SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-;rport
Max-Forwards: 70
Route: <sip:127.0.0.1:5080>
Identity: r5mwreLuyDRYBi/0TiPwEsY3rEVsk/G2WxhgTV1PF7hHuLIK0YWVKZhKv9Mj8UeXqkMVbnVq37CD+813gvYjcBUaZngQmXc9WNZSDNGCzA+fWl9MEUHWIZo1CeJebdY/XlgKeTa0Olvq0rt70Q5jiSfbqMJmQFteeivUhkMWYUA=
Identity-Info: <https://example.com/cert>;alg=rsa-sha1
To: <sip:kumiko@example.org>
From: <sip:fluffy@example.com>;tag=2fb0dcc9
Call-ID: 3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA..
CSeq: 1 MESSAGE
Contact: <sip:fluffy@127.0.0.1:5070>
Content-Transfer-Encoding: binary
Content-Type: multipart/mixed;boundary=7a9cbec02ceef655
Date: Sat, 15 Oct 2005 04:44:56 GMT
User-Agent: SIPimp.org/0.2.5 (curses)
Content-Length: $CLEN

--7a9cbec02ceef655
Content-Type: text/plain
Content-Transfer-Encoding: binary

Hello
--7a9cbec02ceef655
Content-Type: application/octet-stream
Content-Transfer-Encoding: binary

0\x82R\x06\t*\x86H\x86\xf7\r\x01\x07\x02\xa0\x82$NUL\x01$DEL\xff\xfe
--7a9cbec02ceef655--
)"},

    {"unreason", Expect::Response, 200,
     "= 2**3 * 5**2 \xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe \xd0\xb4\xd0\xb5\xd0\xb2\xd1\x8f\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd0\xbe \xd0\xb4\xd0\xb5\xd0\xb2\xd1\x8f\xd1\x82\xd1\x8c - \xd0\xbf\xd1\x80\xd0\xbe\xd1\x81\xd1\x82\xd0\xbe\xd0\xb5",
     R"(SIP/2.0 200 = 2**3 * 5**2 )"
     "\xd0\xbd\xd0\xbe \xd1\x81\xd1\x82\xd0\xbe \xd0\xb4\xd0\xb5\xd0\xb2\xd1\x8f\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd0\xbe \xd0\xb4\xd0\xb5\xd0\xb2\xd1\x8f\xd1\x82\xd1\x8c - \xd0\xbf\xd1\x80\xd0\xbe\xd1\x81\xd1\x82\xd0\xbe\xd0\xb5"
     R"(
Via: SIP/2.0/UDP 192.0.2.198;branch=z9hG4bK1324923
Call-ID: unreason.1234ksdfak3j2erwedfsASdf
CSeq: 35 INVITE
From: sip:user@example.com;tag=11141343
To: sip:user@example.edu;tag=2229
Content-Length: $CLEN
Content-Type: application/sdp
Contact: <sip:user@host198.example.com>

$SDP)"},

    {"noreason", Expect::Response, 100, "",
     R"(SIP/2.0 100 )"
     R"(
Via: SIP/2.0/UDP 192.0.2.105;branch=z9hG4bK2398ndaoe
Call-ID: noreason.asndj203insdf99223ndf
CSeq: 35 INVITE
From: <sip:user@example.com>;tag=39ansfi3
To: <sip:user@example.edu>;tag=902jndnke3
Content-Length: 0
Contact: <sip:user@host105.example.com>

)"},

    // ---------------------------------------------------------- invalid syntax
    {"badinv01", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=134161461246
Max-Forwards: 7
Call-ID: badinv01.0ha0isndaksdjasdf3234nas
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;;,;,,
Contact: "Joe" <sip:joe@example.org>;;;;
Content-Length: $CLEN
Content-Type: application/sdp

$SDP)"},

    {"clerr", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
Max-Forwards: 80
To: sip:j.user@example.com
From: sip:caller@example.net;tag=93942939o2
Contact: <sip:caller@hungry.example.net>
Call-ID: clerr.0ha0isndaksdjweiafasdk3
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK-39234-23523
Content-Type: application/sdp
Content-Length: 9999

$SDP)"},

    {"ncl", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
Max-Forwards: 254
To: sip:j.user@example.com
From: sip:caller@example.net;tag=32394234
Call-ID: ncl.0ha0isndaksdj2193423r542w35
CSeq: 0 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Type: application/sdp
Content-Length: -999

$SDP)"},

    {"scalar02", Expect::Reject, 400, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK342sdfoi3
To: <sip:user@example.com>
From: <sip:user@example.com>;tag=239232jh3
CSeq: 36893488147419103232 REGISTER
Call-ID: scalar02.23o0pd9vanlq3wnrlnewofjas9ui32
Max-Forwards: 300
Expires: 1$REP100(0)
Contact: <sip:user@host129.example.com>
  ;expires=280297596632815
Content-Length: 0

)"},

    {"scalarlg", Expect::Dropped, 0, nullptr,
     R"(SIP/2.0 503 Service Unavailable
Via: SIP/2.0/UDP 192.0.2.129;branch=z9hG4bKzzxdiwo34sw;received=192.0.2.129
To: <sip:user@example.com>
From: <sip:other@example.net>;tag=2easdjfejw
CSeq: 9292394834772304023312 OPTIONS
Call-ID: scalarlg.noase0of0234hn2qofoaf0232aewf2394r
Retry-After: 949302838503028349304023988
Warning: 1812 overture "In Progress"
Content-Length: 0

)"},

    {"quotbal", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
To: "Mr. J. User <sip:j.user@example.com>
From: sip:caller@example.net;tag=93334
Max-Forwards: 10
Call-ID: quotbal.aksdj
Contact: <sip:caller@host59.example.net>
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw39234
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"ltgtruri", Expect::Reject, 0, nullptr,
     R"(INVITE <sip:user@example.com> SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=39291
Max-Forwards: 23
Call-ID: ltgtruri.1@192.0.2.5
CSeq: 1 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"lwsruri", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com; lr SIP/2.0
To: sip:user@example.com;tag=3xfe-9921883-z9f
From: sip:caller@example.net;tag=231413434
Max-Forwards: 5
Call-ID: lwsruri.asdfasdoeoi2323-asdfwrn23-asd834rk423
CSeq: 2130706432 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw2395
Contact: <sip:caller@host1.example.net>
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"lwsstart", Expect::Reject, 0, nullptr,
     R"(INVITE  sip:user@example.com  SIP/2.0
Max-Forwards: 8
To: sip:user@example.com
From: sip:caller@example.net;tag=8814
Call-ID: lwsstart.dfknq234oi243099adsdfnawe3@example.com
CSeq: 1893884 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw3923
Contact: <sip:caller@host1.example.net>
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"trws", Expect::Reject, 0, nullptr,
     R"(OPTIONS sip:remote-target@example.com SIP/2.0  
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw3923
To: <sip:remote-target@example.com>
From: <sip:local-resource@example.com>;tag=329429089
Call-ID: trws.oicu34958239neffasdhr2345r
Accept: application/sdp
CSeq: 238923 OPTIONS
Max-Forwards: 70
Content-Length: 0

)"},

    {"escruri", Expect::Reject, 0, nullptr,
     R"(INVITE sip:user@example.com?Route=%3Csip:example.com%3E SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=341518
Max-Forwards: 7
Contact: <sip:caller@host39923.example.net>
Call-ID: escruri.23940-asdfhj-aje3br-234q098w-fawerh2q-h4n5
CSeq: 149209342 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"baddate", Expect::Either, 0, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=2234923
Max-Forwards: 70
Call-ID: baddate.239423mnsadf3j23lj42--sedfnm234
CSeq: 1392934 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Date: Fri, 01 Jan 2010 16:00:00 EST
Contact: <sip:caller@host5.example.net>
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},

    {"regbadct", Expect::Reject, 0, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
To: sip:user@example.com
From: sip:user@example.com;tag=998332
Max-Forwards: 70
Call-ID: regbadct.k345asrl3fdbv@10.0.0.1
CSeq: 1 REGISTER
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Contact: sip:user@example.com?Route=%3Csip:sip.example.com%3E
l: 0

)"},

    {"badaor", Expect::Either, 0, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=1334
Max-Forwards: 70
Call-ID: badaor.2230oi2sdf23
CSeq: 4 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Contact: <sip:caller@host1.example.net>
Route: <sip:user@ example.com>
Content-Length: 0

)"},

    {"baddn", Expect::Either, 0, nullptr,
     R"(OPTIONS sip:t.watson@example.org SIP/2.0
Via:     SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards:      70
From:    Bell, Alexander <sip:a.g.bell@example.com>;tag=43
To:      Watson, Thomas <sip:t.watson@example.org>
Call-ID: baddn.31415@c.example.com
Accept: application/sdp
CSeq:    3923239 OPTIONS
l: 0

)"},

    {"badvers", Expect::Reject, 0, nullptr,
     R"(OPTIONS sip:t.watson@example.org SIP/7.0
Via:     SIP/7.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards:     70
From:    A. Bell <sip:a.g.bell@example.com>;tag=qweoiqpe
To:      T. Watson <sip:t.watson@example.org>
Call-ID: badvers.31417@c.example.com
CSeq:    1 OPTIONS
l: 0

)"},

    {"mismatch01", Expect::Reject, 400, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=34525
Max-Forwards: 6
Call-ID: mismatch01.dj0234sxdfl3
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
l: 0

)"},

    {"mismatch02", Expect::Reject, 0, nullptr,
     R"(NEWMETHOD sip:user@example.com SIP/2.0
To: sip:j.user@example.com
From: sip:caller@example.net;tag=34525
Max-Forwards: 6
Call-ID: mismatch02.dj0234sxdfl3
CSeq: 8 INVITE
Contact: <sip:caller@host.example.net>
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Type: application/sdp
l: $CLEN

$SDP)"},

    {"bigcode", Expect::Dropped, 0, nullptr,
     R"(SIP/2.0 4294967301 better not break the receiver
Via: SIP/2.0/UDP 192.0.2.105;branch=z9hG4bK2398ndaoe
Call-ID: bigcode.asdof3uj203asdnf3429uasdhfas3ehjasdfas9i
CSeq: 353494 INVITE
From: <sip:user@example.com>;tag=39ansfi3
To: <sip:user@example.edu>;tag=902jndnke3
Content-Length: 0
Contact: <sip:user@host105.example.com>

)"},

    // ---------------------------------------------------------- transaction layer
    {"badbranch", Expect::Answer, 200, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:user@example.com
From: sip:caller@example.org;tag=33242
Max-Forwards: 3
Via: SIP/2.0/UDP $VIA;branch=z9hG4bK
Accept: application/sdp
Call-ID: badbranch.sadonfo23i420jv0as0derf3j3n
CSeq: 8 OPTIONS
l: 0

)"},

    // ---------------------------------------------------------- application layer
    {"insuf", Expect::Reject, 400, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
CSeq: 193942 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdj.insuf
Content-Type: application/sdp
l: $CLEN

$SDP)"},

    {"unkscm", Expect::Reject, 416, nullptr,
     R"(OPTIONS nobody:user@example.com SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=384
Max-Forwards: 3
Call-ID: unkscm.nasdfasser0q239nwsdfasdkl34
CSeq: 3923423 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Length: 0

)"},

    {"novelsc", Expect::Reject, 416, nullptr,
     R"(OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=384
Max-Forwards: 3
Call-ID: novelsc.asdfasser0q239nwsdfasdkl34
CSeq: 3923423 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Length: 0

)"},

    {"unksm2", Expect::Either, 0, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
To: isbn:2983792873
From: <http://www.example.com>;tag=3234233
Call-ID: unksm2.daksdj@hyphenated-host.example.com
CSeq: 234902 REGISTER
Max-Forwards: 70
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Contact: <name:John_Smith>
l: 0

)"},

    {"bext01", Expect::Reject, 420, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:j_user@example.com
From: sip:caller@example.net;tag=242etr
Max-Forwards: 6
Call-ID: bext01.0ha0isndaksdj
Require: nothingSupportsThis, nothingSupportsThisEither
Proxy-Require: noProxiesSupportThis, norDoAnyProxiesSupportThis
CSeq: 8 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Length: 0

)"},

    {"invut", Expect::Reject, 415, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
Contact: <sip:caller@host5.example.net>
To: sip:j.user@example.com
From: sip:caller@example.net;tag=8392034
Max-Forwards: 70
Call-ID: invut.0ha0isndaksdjadsfij34n23d
CSeq: 235448 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Type: application/unknownformat
Content-Length: $CLEN

<audio>
 <pcmu port="443"/>
</audio>
)"},

    {"regaut01", Expect::Either, 0, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
To: sip:j.user@example.com
From: sip:j.user@example.com;tag=87321hj23128
Max-Forwards: 8
Call-ID: regaut01.0ha0isndaksdj
CSeq: 9338 REGISTER
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Authorization: NoOneKnowsThisScheme opaque-data=here
Content-Length:0

)"},

    {"multi01", Expect::Reject, 400, nullptr,
     R"(INVITE sip:user@company.com SIP/2.0
Contact: <sip:caller@host25.example.net>
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards: 70
CSeq: 5 INVITE
Call-ID: multi01.98asdh@192.0.2.1
CSeq: 59 INVITE
Call-ID: multi01.98asdh@192.0.2.2
From: sip:caller@example.com;tag=3413415
To: sip:user@example.com
To: sip:other@example.net
From: sip:caller@example.net;tag=2923420123
Content-Type: application/sdp
l: $CLEN
Contact: <sip:caller@host36.example.net>
Max-Forwards: 5

$SDP)"},

    {"mcl01", Expect::Reject, 400, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
To: sip:j.user@example.com
From: sip:caller@example.net;tag=93942939o2
Call-ID: mcl01.fhn2323orihawfdoa3o4r52o3irsdf
CSeq: 15932 OPTIONS
Content-Length: 13
Max-Forwards: 60
Content-Length: 5
Content-Type: text/plain

There's no way to know how many octets are supposed to be here.
)"},

    {"bcast", Expect::Either, 0, nullptr,
     R"(SIP/2.0 200 OK
Via: SIP/2.0/UDP 192.0.2.198;branch=z9hG4bK1324923
Via: SIP/2.0/UDP 255.255.255.255;branch=z9hG4bK1saber23
Call-ID: bcast.0384840201234ksdfak3j2erwedfsASdf
CSeq: 35 INVITE
From: sip:user@example.com;tag=11141343
To: sip:user@example.edu;tag=2229
Content-Length: $CLEN
Content-Type: application/sdp
Contact: <sip:user@host28.example.com>

$SDP)"},

    {"zeromf", Expect::Either, 0, nullptr,
     R"(OPTIONS sip:user@example.com SIP/2.0
To: sip:user@example.com
From: sip:caller@example.net;tag=3ghsd41
Call-ID: zeromf.jfasdlfnm2o2l43r5u0asdfas
CSeq: 39234321 OPTIONS
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards: 0
Content-Length: 0

)"},

    {"cparam01", Expect::Answer, 405, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards: 70
From: sip:watson@example.com;tag=DkfVgjkrtMwaerKKpe
To: sip:watson@example.com
Call-ID: cparam01.70710@saturn.example.com
CSeq: 2 REGISTER
Contact: sip:+19725552222@gw1.example.net;unknownparam
l: 0

)"},

    {"cparam02", Expect::Answer, 405, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Max-Forwards: 70
From: sip:watson@example.com;tag=838293
To: sip:watson@example.com
Call-ID: cparam02.70710@saturn.example.com
CSeq: 3 REGISTER
Contact: <sip:+19725552222@gw1.example.net;unknownparam>
l: 0

)"},

    {"regescrt", Expect::Either, 0, nullptr,
     R"(REGISTER sip:example.com SIP/2.0
To: sip:user@example.com
From: sip:user@example.com;tag=8
Max-Forwards: 70
Call-ID: regescrt.k345asrl3fdbv@192.0.2.1
CSeq: 14398234 REGISTER
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
M: <sip:user@example.com?Route=%3Csip:sip.example.com%3E>
L:0

)"},

    {"sdp01", Expect::Reject, 406, nullptr,
     R"(INVITE sip:user@example.com SIP/2.0
To: sip:j_user@example.com
Contact: <sip:caller@host15.example.net>
From: sip:caller@example.net;tag=234
Max-Forwards: 5
Call-ID: sdp01.ndaksdj9342dasdd
Accept: text/nobodyKnowsThis
CSeq: 8 INVITE
Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw
Content-Length: $CLEN
Content-Type: application/sdp

$SDP)"},

    // ---------------------------------------------------------- backward compatibility
    {"inv2543", Expect::Answer, 100, nullptr,
     R"(INVITE sip:UserB@example.com SIP/2.0
Via: SIP/2.0/UDP $VIA
From: <sip:+13035551111@ift.client.example.net;user=phone>
Record-Route: <sip:UserB@example.com;maddr=ss1.example.com>
To: sip:+16505552222@ss1.example.net;user=phone
Call-ID: inv2543.1717@ift.client.example.com
CSeq: 56 INVITE
Content-Type: application/sdp
Content-Length: $CLEN

$SDP)"},
};

static const char kSdp[] =
    "v=0\n"
    "o=mhandley 29739 7272939 IN IP4 192.0.2.3\n"
    "s=-\n"
    "c=IN IP4 192.0.2.4\n"
    "t=0 0\n"
    "m=audio 49217 RTP/AVP 0 12\n"
    "m=video 3227 RTP/AVP 31\n"
    "a=rtpmap:31 LPC\n";

}  // namespace torture
