<?xml version="1.0" encoding="utf-8"?>
<!--
  Shows a converted feed document as a readable page of headlines. Feed
  descriptions are often HTML; their tags are dropped and the rest is shown
  as plain text.

  Everything in the document is data, never markup: text goes out through
  xsl:value-of (escaped), an Href becomes a link only when it is http(s) or a
  plain relative reference, and the Content-Security-Policy below forbids
  scripts even if markup were to get through.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="no" doctype-system="about:legacy-compat"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <xsl:variable name="kind">
    <xsl:choose>
      <xsl:when test="/Tree/@Type = 'hot'">常用网站</xsl:when>
      <xsl:when test="/Tree/@Type = 'fav'">收藏夹</xsl:when>
      <xsl:when test="/Tree/@Type = 'url'">网络目录</xsl:when>
      <xsl:when test="/Tree/@Type = 'rss'">新闻订阅</xsl:when>
      <xsl:otherwise>新闻订阅</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="zh-CN">
      <head>
        <meta charset="utf-8"/>
        <meta http-equiv="Content-Security-Policy"
              content="default-src 'none'; style-src 'unsafe-inline'; img-src http: https: data:"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title><xsl:value-of select="$kind"/><xsl:if test="/Tree/@BaseURL != ''"> - <xsl:value-of select="/Tree/@BaseURL"/></xsl:if></title>
        <style>
          body { margin: 0; background: #f4f6f9; color: #1f2933;
                 font-family: "Noto Sans CJK SC", "Noto Sans SC", sans-serif; font-size: 15px; line-height: 1.6; }
          header { background: #2b5797; color: #fff; padding: 18px 32px; }
          header h1 { margin: 0; font-size: 22px; font-weight: 600; }
          header p { margin: 4px 0 0; font-size: 13px; opacity: .85; word-break: break-all; }
          header a { color: #fff; }
          main { max-width: 880px; margin: 24px auto; padding: 0 24px; }
          ul { list-style: none; margin: 0; padding: 0; }
          main > ul > li { background: #fff; border-radius: 6px; margin-bottom: 10px; padding: 12px 16px;
                           box-shadow: 0 1px 2px rgba(0,0,0,.08); }
          li ul { margin: 8px 0 0 4px; padding-left: 16px; border-left: 2px solid #d9e2ec; }
          li li { padding: 4px 0; }
          .title { font-size: 16px; font-weight: 600; }
          li li .title { font-size: 15px; font-weight: 500; }
          a { color: #1a56b0; text-decoration: none; }
          a:hover { text-decoration: underline; }
          .plain { color: #334e68; }
          .date { color: #829ab1; font-size: 12px; margin-left: 10px; white-space: nowrap; }
          .tag { display: inline-block; font-size: 11px; color: #486581; background: #e3ebf6;
                 border-radius: 3px; padding: 0 6px; margin-left: 8px; vertical-align: 2px; }
          .desc { margin: 4px 0 0; color: #52606d; font-size: 14px; white-space: pre-line; word-break: break-word; }
          .latest { margin: 2px 0 0; font-size: 13px; color: #627d98; }
          .count { font-size: 13px; font-weight: 400; margin-left: 12px; opacity: .85; }
          .empty { color: #829ab1; text-align: center; padding: 40px 0; }
        </style>
      </head>
      <body>
        <header>
          <h1><xsl:value-of select="$kind"/><xsl:if test="/Tree/TreeNode"><span class="count">共 <xsl:value-of select="count(/Tree/TreeNode)"/> 条</span></xsl:if></h1>
          <xsl:if test="/Tree/@BaseURL != ''">
            <p>来源：<xsl:call-template name="link">
                <xsl:with-param name="href" select="/Tree/@BaseURL"/>
                <xsl:with-param name="text" select="/Tree/@BaseURL"/>
              </xsl:call-template></p>
          </xsl:if>
        </header>
        <main>
          <xsl:choose>
            <xsl:when test="/Tree/TreeNode">
              <ul><xsl:apply-templates select="/Tree/TreeNode"/></ul>
            </xsl:when>
            <xsl:otherwise>
              <p class="empty">这个订阅还没有条目。</p>
            </xsl:otherwise>
          </xsl:choose>
        </main>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="TreeNode">
    <li>
      <xsl:call-template name="link">
        <xsl:with-param name="href" select="@Href"/>
        <xsl:with-param name="text" select="@Title"/>
        <xsl:with-param name="class" select="'title'"/>
      </xsl:call-template>
      <xsl:if test="@Rss != ''"><span class="tag" title="{@Rss}">订阅</span></xsl:if>
      <xsl:if test="@NodeSrc != '' and not(@Rss != '')"><span class="tag">目录</span></xsl:if>
      <xsl:if test="@Date != ''"><span class="date"><xsl:value-of select="@Date"/></span></xsl:if>
      <xsl:variable name="desc" select="*[1][self::Desc]"/>
      <xsl:if test="$desc/@Title != ''">
        <p class="latest">最新：<xsl:call-template name="link">
            <xsl:with-param name="href" select="$desc/@Href"/>
            <xsl:with-param name="text" select="$desc/@Title"/>
          </xsl:call-template>
          <xsl:if test="$desc/@Date != ''"><span class="date"><xsl:value-of select="$desc/@Date"/></span></xsl:if>
        </p>
      </xsl:if>
      <xsl:if test="normalize-space($desc) != ''">
        <p class="desc"><xsl:call-template name="without-tags">
            <xsl:with-param name="text" select="string($desc)"/>
          </xsl:call-template></p>
      </xsl:if>
      <xsl:if test="TreeNode">
        <ul><xsl:apply-templates select="TreeNode"/></ul>
      </xsl:if>
    </li>
  </xsl:template>

  <!--
    The text with everything from "<" to the next ">" left out, written as
    text. The recursion stops after a fixed number of tags (the rest goes out
    unchanged, still as text) so a huge description cannot exhaust the
    processor's depth limit and blank the page.
  -->
  <xsl:template name="without-tags">
    <xsl:param name="text"/>
    <xsl:param name="depth" select="0"/>
    <xsl:choose>
      <xsl:when test="$depth &lt; 300 and contains($text, '&lt;') and contains(substring-after($text, '&lt;'), '&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;')"/>
        <xsl:call-template name="without-tags">
          <xsl:with-param name="text" select="substring-after(substring-after($text, '&lt;'), '&gt;')"/>
          <xsl:with-param name="depth" select="$depth + 1"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!--
    A link when the address is safe to follow, plain text otherwise. The
    address is checked as the browser will read it: tabs and line breaks
    removed, surrounding spaces trimmed, letter case ignored, "\" taken as
    "/". Allowed: http:// and https://, and relative references (no scheme:
    no ":" before the first "/", "?" or "#") that do not start with "//",
    which would borrow this page's file: scheme for another host.
  -->
  <xsl:template name="link">
    <xsl:param name="href"/>
    <xsl:param name="text"/>
    <xsl:param name="class" select="''"/>
    <xsl:variable name="h" select="translate(normalize-space(translate($href, '&#9;&#10;&#13;', '')), concat($upper, '\'), concat($lower, '/'))"/>
    <xsl:variable name="scheme" select="substring-before($h, ':')"/>
    <xsl:variable name="safe" select="$h != '' and (starts-with($h, 'http://') or starts-with($h, 'https://')
        or (not(starts-with($h, '//'))
            and (not(contains($h, ':')) or contains($scheme, '/') or contains($scheme, '?') or contains($scheme, '#'))))"/>
    <xsl:variable name="label">
      <xsl:choose>
        <xsl:when test="normalize-space($text) != ''"><xsl:value-of select="$text"/></xsl:when>
        <xsl:when test="$href != ''"><xsl:value-of select="$href"/></xsl:when>
        <xsl:otherwise>（无标题）</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$safe">
        <a href="{$href}" class="{$class}"><xsl:value-of select="$label"/></a>
      </xsl:when>
      <xsl:otherwise>
        <span class="{$class} plain"><xsl:value-of select="$label"/></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
