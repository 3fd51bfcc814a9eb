<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Window</name>
    <message>
        <location filename="../../app/window.cpp" line="+79"/>
        <source>Mi&amp;nimize</source>
        <translation>最小化(&amp;N)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ma&amp;ximize</source>
        <translation>最大化(&amp;X)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Restore</source>
        <translation>还原(&amp;R)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Stay On Top</source>
        <translation>总在最前</translation>
    </message>
    <message>
        <location line="+18"/>
        <location line="+247"/>
        <source>Ro Ruzed</source>
        <translation>Ro Ruzed</translation>
    </message>
    <message>
        <location line="-222"/>
        <source>Zk</source>
        <translation>Zk</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ro Ruzed is running</source>
        <translation>Ro Ruzed 正在运行</translation>
    </message>
    <message>
        <location line="+93"/>
        <source>/tmpfiles/record.wav</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save Audio Record</source>
        <translation>保存录音</translation>
    </message>
    <message>
        <location line="+153"/>
        <source>Systray</source>
        <translation>系统托盘</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sorry, I already gave what help I could.
Maybe you should try asking a human?</source>
        <translation>抱歉，我已经尽力帮忙了。
也许您应该问问别人？</translation>
    </message>
</context>
<context>
    <name>framework</name>
    <message>
        <location filename="../zk/vudededider/base/javascripts/framework.js" line="+430"/>
        <source>Untitled</source>
        <translation>未命名</translation>
    </message>
    <message>
        <location line="+451"/>
        <source>Free Days:</source>
        <translation>免费天数：</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Free Call</source>
        <translation>免费通话</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Rate:</source>
        <translation>费率：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Left Minutes:</source>
        <translation>剩余分钟：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Free Minutes:</source>
        <translation>免费分钟：</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Checking Network</source>
        <translation>正在检测网络</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>From:</source>
        <translation>主叫：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>To:</source>
        <translation>被叫：</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../zk/vudededider/main.qml" line="+20"/>
        <source>Zorvik Phone</source>
        <translation>佐维克电话</translation>
    </message>
</context>
</TS>
