<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>main</name>
    <message>
        <source>Zorvik Phone</source>
        <translation>佐维克电话</translation>
    </message>
</context>
</TS>
