#pragma once
// The layouts the event and frame tests share.

namespace vpuifrm_testing {

// 300 x 200: a caption head with a title and the minimise, maximise and close buttons, a button, a panel holding a text,
// a tab host, a stub, a movie and a real view.
constexpr char kEventsLayout[] = R"(<layout id="events" size="300,200">
  <view tag="root" id="1" bgColor="#FFFFFFFF">
    <view tag="head" id="2" fixPos="0,0,-0,30" caption="1" layout="row">
      <text tag="title" id="3" fill="1" text="Title"/>
      <button tag="minimize" id="4" fixWidth="20" sysCommand="minimize"/>
      <button tag="maximize" id="5" fixWidth="20" sysCommand="maximize"/>
      <button tag="close" id="20120002" fixWidth="20" sysCommand="close"/>
    </view>
    <button tag="ok" id="10" fixPos="10,40,60,20"/>
    <view tag="panel" id="11" fixPos="100,40,100,50">
      <text tag="inner" id="12" fixPos="0,0,50,20"/>
    </view>
    <tabhost tag="tabs" id="20120919" fixPos="0,100,-0,30"/>
    <stub tag="body" id="13" fixPos="0,140,200,60"/>
    <movie tag="spinner" id="14" fixPos="210,140,20,20" skin="spin" interval="20"/>
    <real tag="child" id="15" fixPos="240,140,50,50" childId="77"/>
  </view>
</layout>)";

// A tab: 50 wide, a text and a close button.
constexpr char kTabLayout[] = R"(<layout id="tab" size="50,30">
  <view tag="tabItemBg">
    <text tag="tabItemText" fixPos="0,0,30,30"/>
    <button tag="tabItemClose" fixPos="35,5,10,10"/>
  </view>
</layout>)";

constexpr char kBodyLayout[] = R"(<layout id="body" size="10,10"><view tag="bodyRoot"><text tag="bodyText"/></view></layout>)";

}  // namespace vpuifrm_testing
