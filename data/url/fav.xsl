<?xml version="1.0" encoding="utf-8"?>
<!--
  Shows a tree document (favourites, the start page, a remote directory or
  the top-level index) as a readable page.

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
      <xsl:otherwise>导航</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <html lang="zh-CN">
      <head>
        <meta charset="utf-8"/>
        <meta http-equiv="Content-Security-Policy"
              content="default-src 'none'; style-src 'unsafe-inline'; img-src http: https: data:"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title><xsl:value-of select="$kind"/></title>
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
          .empty { color: #829ab1; text-align: center; padding: 40px 0; }
        </style>
      </head>
      <body>
        <header>
          <h1><xsl:value-of select="$kind"/></h1>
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
              <p class="empty">这里还没有内容。</p>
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
        <p class="desc"><xsl:value-of select="$desc"/></p>
      </xsl:if>
      <xsl:if test="TreeNode">
        <ul><xsl:apply-templates select="TreeNode"/></ul>
      </xsl:if>
    </li>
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
