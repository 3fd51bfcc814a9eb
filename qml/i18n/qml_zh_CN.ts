<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CallContextDialog</name>
    <message>
        <location filename="../zk/vudededider/base/CallContextDialog.qml" line="+31"/>
        <source>Call?</source>
        <translation>呼叫？</translation>
    </message>
</context>
<context>
    <name>CallHistoryItem</name>
    <message>
        <location filename="../zk/vudededider/CallHistoryItem.qml" line="+78"/>
        <source>(Unknow)</source>
        <translation>（未知）</translation>
    </message>
</context>
<context>
    <name>CallItemViewLarge</name>
    <message>
        <location filename="../zk/vudededider/base/CallItemViewLarge.qml" line="+72"/>
        <source>Disconnected</source>
        <translation>已断开</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Incoming...</source>
        <translation>来电...</translation>
    </message>
</context>
<context>
    <name>ContactEntryView</name>
    <message>
        <location filename="../zk/vudededider/ContactEntryView.qml" line="+30"/>
        <source>Untitled</source>
        <translation>未命名</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>Please fill contact name first</source>
        <translation>请先填写联系人姓名</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Please fill phone number first</source>
        <translation>请先填写电话号码</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+138"/>
        <source>Save complete.</source>
        <translation>保存成功。</translation>
    </message>
    <message>
        <location line="-121"/>
        <source>Family</source>
        <translation>家人</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Friends</source>
        <translation>朋友</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Business</source>
        <translation>商务</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Name:</source>
        <translation>姓名：</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Number:</source>
        <translation>号码：</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Group:</source>
        <translation>分组：</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Avatar:</source>
        <translation>头像：</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>ContactList</name>
    <message>
        <location filename="../zk/vudededider/base/contactlist/ContactList.qml" line="+107"/>
        <source>Add Contact</source>
        <translation>添加联系人</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Sync Contacts</source>
        <translation>同步联系人</translation>
    </message>
    <message>
        <location line="+78"/>
        <source>Delete Confirm</source>
        <translation>确认删除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete the selected contact?</source>
        <translation>确定要删除所选联系人吗？</translation>
    </message>
</context>
<context>
    <name>ContactSelect</name>
    <message>
        <location filename="../zk/vudededider/base/ContactSelect.qml" line="+12"/>
        <source>Select Contact...</source>
        <translation>选择联系人...</translation>
    </message>
</context>
<context>
    <name>DialNumberEntry</name>
    <message>
        <location filename="../zk/vudededider/base/DialNumberEntry.qml" line="+7"/>
        <source>Enter Number</source>
        <translation>输入号码</translation>
    </message>
</context>
<context>
    <name>MissedCallDialog</name>
    <message>
        <location filename="../zk/vudededider/MissedCallDialog.qml" line="+71"/>
        <source>Ignore All</source>
        <translation>全部忽略</translation>
    </message>
</context>
<context>
    <name>ModalDialog</name>
    <message>
        <location filename="../zk/vudededider/base/ModalDialog.qml" line="+15"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>left-to-right</source>
        <translation>left-to-right</translation>
    </message>
</context>
<context>
    <name>NewsDelegate</name>
    <message>
        <location filename="../zk/vudededider/base/NewsDelegate.qml" line="+44"/>
        <source>View</source>
        <translation>查看</translation>
    </message>
</context>
<context>
    <name>SearchBox</name>
    <message>
        <location filename="../zk/vudededider/base/SearchBox.qml" line="+42"/>
        <source>Type something...</source>
        <translation>请输入...</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <location filename="../../app/window.cpp" line="+91"/>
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
        <location line="+310"/>
        <source>Ro Ruzed</source>
        <translation>Ro Ruzed</translation>
    </message>
    <message>
        <location line="-281"/>
        <source>Zk</source>
        <translation>Zk</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ro Ruzed is running</source>
        <translation>Ro Ruzed 正在运行</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Local data damaged</source>
        <translation>本地数据已损坏</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The local database of call history, contacts and saved accounts is damaged and could not be moved aside:
%1</source>
        <translation>通话记录、联系人和已保存账号的本地数据库已损坏，且无法移走：
%1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Local data reset</source>
        <translation>本地数据已重置</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The local database could not be read. Call history, contacts, messages and saved accounts on this computer have been reset.

The old file was kept as:
%1</source>
        <translation>无法读取本地数据库。本机的通话记录、联系人、短信和已保存的账号已被重置。

旧文件已保留为：
%1</translation>
    </message>
    <message>
        <location line="+83"/>
        <source>/tmpfiles/record.wav</source>
        <translation>/tmpfiles/record.wav</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save Audio Record</source>
        <translation>保存录音</translation>
    </message>
    <message>
        <location line="+168"/>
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
    <name>ZkCallHistoryPage</name>
    <message>
        <location filename="../zk/vudededider/ZkCallHistoryPage.qml" line="+164"/>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Dialed</source>
        <translation>已拨</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Received</source>
        <translation>已接</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Missed</source>
        <translation>未接</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Delete Confirm</source>
        <translation>确认删除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete the selected item?</source>
        <translation>确定要删除所选项吗？</translation>
    </message>
</context>
<context>
    <name>ZkCallbackPage</name>
    <message>
        <location filename="../zk/vudededider/ZkCallbackPage.qml" line="+76"/>
        <source>Your own phone number:</source>
        <translation>您的电话号码：</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Dial Number:</source>
        <translation>拨打号码：</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Dial</source>
        <translation>拨打</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Send successfully</source>
        <translation>发送成功</translation>
    </message>
</context>
<context>
    <name>ZkDialPage</name>
    <message>
        <location filename="../zk/vudededider/ZkDialPage.qml" line="+30"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Calling</source>
        <translation>正在呼叫</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Incoming</source>
        <translation>来电</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Ringing</source>
        <translation>振铃中</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+35"/>
        <source>Connected</source>
        <translation>已接通</translation>
    </message>
    <message>
        <location line="-35"/>
        <location line="+41"/>
        <source>Disconnected</source>
        <translation>已断开</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Incoming Call</source>
        <translation>来电</translation>
    </message>
    <message>
        <location line="+148"/>
        <source>Phone Recording</source>
        <translation>通话录音</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save Record file?</source>
        <translation>是否保存录音文件？</translation>
    </message>
</context>
<context>
    <name>ZkLoggedInPage</name>
    <message>
        <location filename="../zk/vudededider/base/ZkLoggedInPage.qml" line="+15"/>
        <location line="+8"/>
        <source>Logout</source>
        <translation>注销</translation>
    </message>
    <message>
        <location line="-8"/>
        <location line="+13"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="-11"/>
        <source>Ro Ruzed</source>
        <translation>Ro Ruzed</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Do you want logout,change account?</source>
        <translation>确定要注销并更换账户吗？</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Do you want quit the application?</source>
        <translation>确定要退出程序吗？</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ZkLoginPage</name>
    <message>
        <location filename="../zk/vudededider/ZkLoginPage.qml" line="+19"/>
        <source>Setup</source>
        <translation>设置</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+189"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="-187"/>
        <source>Ro Ruzed</source>
        <translation>Ro Ruzed</translation>
    </message>
    <message>
        <location line="+146"/>
        <source>Login Successful</source>
        <translation>登录成功</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Authentication failed, or account has logged in.</source>
        <translation>认证失败，或账户已在别处登录。</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Request Timout</source>
        <translation>请求超时</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Do you want quit the application?</source>
        <translation>确定要退出程序吗？</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Logging In</source>
        <translation>正在登录</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>UserName:</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Auto Login:</source>
        <translation>自动登录：</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Save Password:</source>
        <translation>保存密码：</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Encrypt:</source>
        <translation>加密：</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Forget Pass</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <location line="+35"/>
        <location line="+66"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="-56"/>
        <source>Restart</source>
        <translation>重新启动</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Delete account</source>
        <translation>删除账户</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Do you want to delete the selected account? 
</source>
        <translation>确定要删除所选账户吗？
</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ZkSetupPage</name>
    <message>
        <location filename="../zk/vudededider/ZkSetupPage.qml" line="+85"/>
        <location line="+3"/>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>ChineTelecom</source>
        <translation>中国电信</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>ChineNetwork</source>
        <translation>中国网通</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Test</source>
        <translation>测试</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ZkSmsPage</name>
    <message>
        <location filename="../zk/vudededider/ZkSmsPage.qml" line="+68"/>
        <source>Please select contact first</source>
        <translation>请先选择联系人</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Please fill content first</source>
        <translation>请先填写内容</translation>
    </message>
    <message>
        <location line="+82"/>
        <source>Sms</source>
        <translation>短信</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiver:</source>
        <translation>收信人：</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>Content:</source>
        <translation>内容：</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Signed Name:</source>
        <translation>签名：</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Send successfully</source>
        <translation>发送成功</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Sms History</source>
        <translation>短信记录</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Receiver</source>
        <translation>收信人</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Delete Confirm</source>
        <translation>确认删除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete the selected item?</source>
        <translation>确定要删除所选项吗？</translation>
    </message>
</context>
<context>
    <name>ZkThemeSetupPage</name>
    <message>
        <location filename="../zk/vudededider/ZkThemeSetupPage.qml" line="+52"/>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ZkTitleBar</name>
    <message>
        <location filename="../zk/vudededider/base/ZkTitleBar.qml" line="+29"/>
        <source>Zorvik - Phone</source>
        <translation>佐维克电话</translation>
    </message>
</context>
<context>
    <name>ZkWindow</name>
    <message>
        <location filename="../zk/vudededider/base/ZkWindow.qml" line="+165"/>
        <source>encrypt</source>
        <translation>加密</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+177"/>
        <source>decrypt</source>
        <translation>不加密</translation>
    </message>
    <message>
        <location line="-173"/>
        <source>Credit:</source>
        <translation>余额：</translation>
    </message>
    <message>
        <location line="+136"/>
        <source>Charge</source>
        <translation>充值</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Free Days</source>
        <translation>免费天数</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Show Mobile</source>
        <translation>显示手机号</translation>
    </message>
    <message>
        <location line="+185"/>
        <source>DialPad</source>
        <translation>拨号盘</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>AddressBook</source>
        <translation>通讯录</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dial History</source>
        <translation>通话记录</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Callback call</source>
        <translation>回拨</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sms</source>
        <translation>短信</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>News</source>
        <translation>资讯</translation>
    </message>
</context>
<context>
    <name>framework</name>
    <message>
        <location filename="../zk/vudededider/base/javascripts/framework.js" line="+509"/>
        <source>Untitled</source>
        <translation>未命名</translation>
    </message>
    <message>
        <location line="+122"/>
        <source>The phone book on the server is larger than 16 MB and was not loaded.</source>
        <translation>服务器上的电话簿超过 16 MB，未能加载。</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The phone book could not be loaded. Use Sync Contacts to try again.</source>
        <translation>电话簿未能加载，请使用“同步联系人”重试。</translation>
    </message>
    <message>
        <location line="+488"/>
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
        <location line="+4"/>
        <source>Free Minutes:</source>
        <translation>免费分钟：</translation>
    </message>
    <message>
        <location line="+30"/>
        <location line="+28"/>
        <source>The service sent an answer that could not be read. Please try again later.</source>
        <translation>服务返回的应答无法识别，请稍后再试。</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>Checking Network</source>
        <translation>正在检测网络</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Cannot reach the service. Check the network connection and try again.</source>
        <translation>无法连接到服务，请检查网络连接后重试。</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>From:</source>
        <translation>主叫：</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>To:</source>
        <translation>被叫：</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>The message holds a character that cannot be sent. Remove it and try again.</source>
        <translation>短信中含有无法发送的字符，请删除后重试。</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../zk/vudededider/main.qml" line="+63"/>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zorvik Phone</source>
        <translation>佐维克电话</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Stay On Top</source>
        <translation>总在最前</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>No number specified!</source>
        <translation>未指定号码！</translation>
    </message>
</context>
</TS>
